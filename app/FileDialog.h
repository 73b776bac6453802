#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The desktop's own file dialog (zenity, or kdialog in a KDE session or where zenity is
// missing), or the framework's file browser where neither is installed. The dialog is modal and
// stays above this program's window.
//
// The dialog program is started with posix_spawn, never with fork: a fork marks every page of
// this program copy-on-write, and the audio thread then stalls on its own writes, which JACK
// reports as late cycles. [message thread; runs the message loop until the dialog closes]
namespace file_dialog
{
struct Request
{
    juce::String title;
    juce::File folder;     // where the dialog starts
    juce::String patterns; // "*.wav;*.mp3"
    bool save = false;     // a file to write (which need not exist) rather than one to read
    juce::String name;     // the name offered in the folder, if any
};

// The file chosen; none when the dialog was cancelled.
juce::File choose (const Request& request);
} // namespace file_dialog
