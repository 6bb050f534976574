/*
 * Carries a set of on/off options between the settings store and a lossless JPEG edit run on one
 * file at a time. The stored flags are turned into one transform description afresh for each file,
 * so the options must not change during a run.
 */
#include "tools/tool_jpeg.h"

#include "ui/dialogs/selection_editors.h"

CToolJpeg::CToolJpeg(FolderState& folderState, const ImageLoaderRegistry& registry)
    : CToolWizard(folderState, registry)
{
}

// Nothing here makes the transformation flags exclude each other; GetTransform settles it when
// several are set.
void CToolJpeg::Read(QV::IPropertyArchive& archive)
{
    archive.ReadBool(L"MirrorLR", MirrorLR);
    archive.ReadBool(L"MirrorTB", MirrorTB);
    archive.ReadBool(L"Rotate90", Rotate90);
    archive.ReadBool(L"Rotate180", Rotate180);
    archive.ReadBool(L"Rotate270", Rotate270);
    archive.ReadBool(L"GreyScale", GreyScale);
    archive.ReadBool(L"DropEdge", DropEdge);
    archive.ReadBool(L"Optimize", Optimize);
    archive.ReadBool(L"Progressive", Progressive);
    archive.ReadBool(L"Recurse", Recurse);
}

// The names must match those in Read, or a saved option is not found again.
void CToolJpeg::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteBool(L"MirrorLR", MirrorLR);
    archive.WriteBool(L"MirrorTB", MirrorTB);
    archive.WriteBool(L"Rotate90", Rotate90);
    archive.WriteBool(L"Rotate180", Rotate180);
    archive.WriteBool(L"Rotate270", Rotate270);
    archive.WriteBool(L"GreyScale", GreyScale);
    archive.WriteBool(L"DropEdge", DropEdge);
    archive.WriteBool(L"Optimize", Optimize);
    archive.WriteBool(L"Progressive", Progressive);
    archive.WriteBool(L"Recurse", Recurse);
}

QV::JpegFileTransform CToolJpeg::GetTransform() const
{
    // Transformations are not combined: with MirrorTB and Rotate90 both true, Code is
    // JpegTransformFlipV and no turn is made.
    QV::JpegFileTransform how;
    how.Code = MirrorLR    ? QV::JpegTransformFlipH
               : MirrorTB  ? QV::JpegTransformFlipV
               : Rotate90  ? QV::JpegTransformRotate90
               : Rotate180 ? QV::JpegTransformRotate180
               : Rotate270 ? QV::JpegTransformRotate270
                           : QV::JpegTransformNone;
    // These apply whatever Code is, so a run with JpegTransformNone can still ask for greyscale or
    // progressive output.
    how.Trim = DropEdge;
    how.Greyscale = GreyScale;
    how.Optimize = Optimize;
    how.Progressive = Progressive;
    return how;
}

bool CToolJpeg::ProcessFile(QV::FolderItem& item, QV::IStatus& status)
{
    // A file turned on disk is done, even when the user cancels just after:
    // turned again by a second run it would be turned twice.
    std::wstring damage;
    if (QV::EditJpegLossless(GetTransform(), item, status, &damage) != QV::LosslessEdit::Done)
        return false;
    ItemFinished();
    // Damage does not fail the item: the file was written, and the text is reported as well.
    if (!damage.empty())
        ItemWrittenFromDamaged(damage);
    return !status.IsCancelled();
}
