// The file dialog where the desktop has no dialog program: the framework's browser, used as a
// person uses it, with clicks and keys through its window.

#include "AppFixture.h"
#include "FileDialog.h"

using namespace app_test;

namespace
{
class FrameworkBrowser : public AppTest
{
protected:
    // No zenity or kdialog on the PATH.
    void SetUp() override { ::setenv ("PATH", folder.getChildFile ("no programs").getFullPathName().toRawUTF8(), 1); }

    static juce::FileChooserDialogBox* shownBrowser()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)))
                return box;
        return nullptr;
    }

    // The browser's box for the file's name.
    static juce::TextEditor& nameBoxOf (juce::FileChooserDialogBox& box)
    {
        std::function<juce::TextEditor*(juce::Component&)> search = [&] (juce::Component& parent) -> juce::TextEditor* {
            for (auto* child : parent.getChildren())
            {
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && dynamic_cast<juce::FileBrowserComponent*> (&parent))
                    return editor;
                if (auto* found = search (*child))
                    return found;
            }
            return nullptr;
        };
        auto* editor = search (box);
        if (editor == nullptr)
            throw std::runtime_error ("no name box");
        return *editor;
    }

    // The name box clicked, through its window's peer, so that it takes the keys: whether it has.
    static bool clickNameBox()
    {
        auto* box = shownBrowser();
        if (box == nullptr)
            return false;
        auto& editor = nameBoxOf (*box);
        clickThroughPeer (editor, editor.getLocalBounds().getCentre());
        return editor.hasKeyboardFocus (false);
    }

    static juce::FileBrowserComponent& browserOf (juce::FileChooserDialogBox& box)
    {
        return *dynamic_cast<juce::FileBrowserComponent*> (nameBoxOf (box).getParentComponent());
    }

    // Runs `step` once `ready` holds, asking every 10 ms; after 30 s gives up and closes the
    // browser, which would otherwise wait for a person.
    static void when (std::function<bool()> ready, std::function<void()> step, int tries = 3000)
    {
        ++asking;
        juce::Timer::callAfterDelay (10, [=] {
            --asking;
            if (ready())
                step();
            else if (tries > 0)
                when (ready, step, tries - 1);
            else if (auto* box = shownBrowser())
                box->exitModalState (0);
        });
    }

    // A delayed call still waiting when the test ends would never be freed.
    static void untilNothingAsks()
    {
        for (int i = 0; i < 3000 && asking > 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    static inline int asking = 0; // delayed calls of `when` not made yet

    static void type (juce::Component& window, const juce::String& text)
    {
        for (const auto character : text)
            window.getPeer()->handleKeyPress (juce::KeyPress ((int) character, 0, character));
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey, 0, 0));
    }
};
} // namespace

// A folder's path and RETURN open the folder; a file's full path and RETURN choose the file at
// once, not only its folder.
TEST_F (FrameworkBrowser, AFullPathTypedIsChosenAtTheFirstReturn)
{
    const auto songs = folder.getChildFile ("songs");
    const auto song = songs.getChildFile ("song.wav");
    ASSERT_TRUE (songs.createDirectory());
    juce::WavAudioFormat wav;
    writeAudio (wav, song, tones (1, 4800), deviceRate);

    // Each step once the browser is ready for it: its window shown, the name box holding the
    // focus its click gave it, the folder opened.
    bool stillOpenAtTheFolder = false;
    when (clickNameBox, [&] {
        type (*shownBrowser(), songs.getFullPathName());
        when ([&] { return shownBrowser() != nullptr && browserOf (*shownBrowser()).getRoot() == songs; }, [&] {
            stillOpenAtTheFolder = nameBoxOf (*shownBrowser()).getText().isEmpty();
            when (clickNameBox, [&] {
                type (*shownBrowser(), song.getFullPathName());
                // Closed by that RETURN, or by this after 30 s.
                when ([] { return shownBrowser() == nullptr; }, [] {});
            });
        });
    });
    const auto chosen = file_dialog::choose ({ "Open", folder, "*.wav", false, {} });
    untilNothingAsks();
    EXPECT_EQ (asking, 0);
    EXPECT_TRUE (stillOpenAtTheFolder);
    EXPECT_EQ (chosen.getFullPathName(), song.getFullPathName());
}
