CREATE TABLE IF NOT EXISTS thumbnail (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    fileNameHash INTEGER,
    fileName TEXT,
    lastWriteTime INTEGER64,
    lastReadTime INTEGER64,
    imageData BLOB,
    fileSize INTEGER64
);
CREATE INDEX IF NOT EXISTS imageNameIndex ON thumbnail(fileNameHash);
