#pragma once
#include "AppModel.h"
#include "SingleInstance.h"
#include "WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The application object: starts the message loop, owns the model and the one main window that
// shows it. [message thread]
class VarnelApplication final : public juce::JUCEApplication
{
public:
    VarnelApplication() = default;

    const juce::String getApplicationName() override { return "Varnel"; }
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    class MainWindow final : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& name, AppModel& model);
        void closeButtonPressed() override;

    private:
        std::unique_ptr<PlacementKeeper> placementKeeper;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    // The files named on the command line, as absolute paths.
    juce::StringArray filesToOpen() const;
    // Opens the first of the files, if any, and brings the window to the front.
    void openFromOutside (const juce::StringArray& files);

    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> mainWindow; // goes before the model it shows
};
