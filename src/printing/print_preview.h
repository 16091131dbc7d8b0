#pragma once
// The print preview of a paginated report: the pages as they will print, with printing and a
// "PDF保存" button that writes the pages as a PDF file chosen through the prompter.

#include "printing/layout.h"

#include <functional>

class Prompter;
class QPrinter;
class QWidget;

namespace printing {

// Shows the preview modally; returns when the user closes it. `title` names the window and the PDF
// document; `suggestedPdfPath` is offered when the user saves a PDF. With an empty
// `suggestedPdfPath` the preview offers printing and zoom only, no PDF button.
void showPrintPreview(QWidget *parent, Prompter &prompter, const PaginatedReport &report, const QString &title,
                      const QString &suggestedPdfPath);

// Prints the pages the printer's settings select (all, or its from/to pages) on a printer that has
// been set up (QPrintDialog, or the preview's print button).
void printPages(QPrinter &printer, const PaginatedReport &report);

// Tells the user that a file was written and where, offering to open the file or its folder (with
// `open`, by default the desktop's application for it; a folder with the file manager). Every
// export of the program ends with it.
void tellFileWritten(Prompter &prompter, const QString &text, const QString &path,
                     const std::function<bool(const QString &)> &open = {});

// Asks for a file through the prompter and writes the report there as PDF; tells the user plainly
// when it could not be written, and where the file is when it was. Returns whether a file was written.
bool exportPdf(Prompter &prompter, const PaginatedReport &report, const QString &title,
               const QString &suggestedPdfPath);

}  // namespace printing
