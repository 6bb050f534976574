// A PDF document made page by page with cairo: what printing without the print
// dialog writes (wxGTK's printer cannot print to a file without it). Its bytes
// go to a writer of the caller's (a temporary file that the caller commits).
// One thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace QV::Platform {

class PdfDocument {
public:
    // False ends the document with an error.
    using Writer = std::function<bool(const unsigned char* data, std::size_t size)>;

    // The first page's size in points (1/72 inch). Throws std::runtime_error
    // when cairo cannot make the document.
    PdfDocument(Writer writer, double widthPoints, double heightPoints);
    // Finishes a document that was not finished, its errors unreported.
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // The document's title in its metadata.
    void SetTitle(const std::wstring& title);
    // The size of the page drawn next (or of the current one while nothing
    // is drawn on it).
    void SetPageSize(double widthPoints, double heightPoints);
    // The cairo_t of the current page: points from the top-left corner.
    void* GetCairoContext() const { return m_cairo; }
    // Ends the current page; drawing goes on on a new one.
    void ShowPage();
    // Writes what is left. Throws std::runtime_error with cairo's account when
    // drawing or writing failed.
    void Finish();

private:
    Writer m_writer;
    void* m_surface;
    void* m_cairo;
    bool m_finished = false;
};

} // namespace QV::Platform
