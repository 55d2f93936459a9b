#pragma once

#include <QString>

#include <memory>

class QDialog;
class QPrinter;

namespace runtime {

// Icon codes of the message box, as the windows pass them.
enum class MessageIcon { Information = 0, StopSign = 1, Exclamation = 2, Question = 3, None = 4 };
// Button codes; the answer is the number of the button chosen, counted from 1 in this order.
enum class MessageButtons { Ok = 1, OkCancel = 2, YesNo = 4, YesNoCancel = 5 };

struct MessageBoxRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses, counted from 1 like the answer.
    int defaultButton = 1;
};

struct SaveFileRequest {
    QString title;
    QString defaultExtension;  // without the dot, e.g. "PRN"
    QString filter;            // "Description,pattern", e.g. "Print Files (*.PRN),*.PRN"
};

struct OpenFileRequest {
    QString title;
    QString filter;  // "Description,pattern", as for SaveFileRequest
    // A name of a file not there yet may be chosen too (the caller makes the file).
    bool mayCreate = false;
};

struct ProgressRequest {
    QString title;
    QString text;
    int maximum = 0;  // steps to go; 0 when not known
};

// A modal progress report with a Cancel button, open while the object lives.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows how far the work has come and lets the user's input through.
    virtual void setValue(int value) = 0;
    virtual bool wasCancelled() const = 0;
};

// Every modal dialog of the program passes through this one seam, so a test can script the answers
// and read what was shown. The program holds one instance, owned by its state object.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Returns the number of the chosen button, counted from 1.
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    // Fills path (full path) and file (bare name) on OK; returns 1 on OK, 0 when cancelled, -1 on error.
    virtual int saveFile(const SaveFileRequest& request, QString& path, QString& file) = 0;
    // An existing file to read (or, with mayCreate, one to make); path and file, and the answer, as for saveFile.
    virtual int openFile(const OpenFileRequest& request, QString& path, QString& file) = 0;
    // The system's printer setup for this printer; returns 1 when accepted, 0 when cancelled.
    virtual int printerSetup(QPrinter& printer) = 0;
    // Runs one of the program's own modal windows (about box, print dialog, sort dialog) to its end and
    // returns its result code.
    virtual int runModal(QDialog& dialog) = 0;
    // Opens a progress report that stays up until the returned object is destroyed.
    virtual std::unique_ptr<Progress> progress(const ProgressRequest& request) = 0;
};

// The real dialogs, on Qt's widgets.
class QtDialogs : public Dialogs {
public:
    int messageBox(const MessageBoxRequest& request) override;
    int saveFile(const SaveFileRequest& request, QString& path, QString& file) override;
    int openFile(const OpenFileRequest& request, QString& path, QString& file) override;
    int printerSetup(QPrinter& printer) override;
    int runModal(QDialog& dialog) override;
    std::unique_ptr<Progress> progress(const ProgressRequest& request) override;
};

// Number of buttons a button code shows.
int buttonCount(MessageButtons buttons);

// The width a window needs for its whole title in its title bar, within the screen's: a window manager
// draws the title bold, often larger than the program's own font, beside an icon and up to three
// buttons, and cuts what does not fit ("Mar...ent").
int titleBarWidth(const QString& title);

}  // namespace runtime
