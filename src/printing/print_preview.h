#pragma once
// The print preview of a paginated report: the pages as they will print, with printing and a
// "PDF保存" button that writes the pages as a PDF file chosen through the prompter.

#include "printing/layout.h"

class Prompter;
class QWidget;

namespace printing {

// Shows the preview modally; returns when the user closes it. `title` names the window and the PDF
// document; `suggestedPdfPath` is offered when the user saves a PDF.
void showPrintPreview(QWidget *parent, Prompter &prompter, const PaginatedReport &report, const QString &title,
                      const QString &suggestedPdfPath);

// Asks for a file through the prompter and writes the report there as PDF; tells the user plainly
// when it could not be written. Returns whether a file was written.
bool exportPdf(Prompter &prompter, const PaginatedReport &report, const QString &title,
               const QString &suggestedPdfPath);

}  // namespace printing
