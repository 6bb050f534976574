/*
 * Wraps a cairo PDF surface and the context that draws on it, held as untyped pointers. Cairo
 * passes the bytes to the writer through WriteTo, and Finish turns an error that cairo has kept
 * into an exception.
 */
#include "platform/pdf_document.h"

#include <stdexcept>
#include <string>

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/text.h"

namespace QV::Platform {
namespace {

cairo_surface_t* Surface(void* surface) { return static_cast<cairo_surface_t*>(surface); }
cairo_t* PdfCairo(void* cairo) { return static_cast<cairo_t*>(cairo); }

void ThrowOnError(cairo_status_t status)
{
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("PDF document: ") + cairo_status_to_string(status));
}

cairo_status_t WriteTo(void* writer, const unsigned char* data, unsigned int length)
{
    return (*static_cast<PdfDocument::Writer*>(writer))(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

// Cairo keeps the address of m_writer, so that member has to be declared before the surface.
PdfDocument::PdfDocument(Writer writer, double widthPoints, double heightPoints)
    : m_writer(std::move(writer))
    , m_surface(cairo_pdf_surface_create_for_stream(&WriteTo, &m_writer, widthPoints, heightPoints))
    , m_cairo(cairo_create(Surface(m_surface)))
{
    // A failed surface shows its error in the context made on it, so one check covers both. The
    // destructor does not run when a constructor throws, hence the release by hand.
    const cairo_status_t status = cairo_status(PdfCairo(m_cairo));
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(PdfCairo(m_cairo));
        cairo_surface_destroy(Surface(m_surface));
        ThrowOnError(status);
    }
}

PdfDocument::~PdfDocument()
{
    // This can still call the writer, whose target must therefore outlive the object.
    if (!m_finished)
        cairo_surface_finish(Surface(m_surface));
    cairo_destroy(PdfCairo(m_cairo));
    cairo_surface_destroy(Surface(m_surface));
}

void PdfDocument::SetTitle(const std::wstring& title)
{
    cairo_pdf_surface_set_metadata(Surface(m_surface), CAIRO_PDF_METADATA_TITLE, WideToUtf8(title).c_str());
}

void PdfDocument::SetPageSize(double widthPoints, double heightPoints)
{
    cairo_pdf_surface_set_size(Surface(m_surface), widthPoints, heightPoints);
}

void PdfDocument::ShowPage() { cairo_show_page(PdfCairo(m_cairo)); }

void PdfDocument::Finish()
{
    ThrowOnError(cairo_status(PdfCairo(m_cairo)));
    cairo_surface_finish(Surface(m_surface));
    m_finished = true;
    // Finishing writes too, so its errors need a second check.
    ThrowOnError(cairo_surface_status(Surface(m_surface)));
}

} // namespace QV::Platform
