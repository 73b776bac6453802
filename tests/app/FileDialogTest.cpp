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

    // The browser's box for the file's name, clicked so that it takes the keys.
    static juce::TextEditor& clickNameBox (juce::FileChooserDialogBox& box)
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
        auto* peer = box.getPeer();
        const auto at = peer->globalToLocal (editor->localPointToGlobal (editor->getLocalBounds().getCentre()).toFloat());
        for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        return *editor;
    }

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

    // One step a message: the name box acts on RETURN by a message of its own.
    bool stillOpenAtTheFolder = false;
    juce::MessageManager::callAsync ([&] {
        auto* box = shownBrowser();
        ASSERT_NE (box, nullptr);
        clickNameBox (*box);
        type (*box, songs.getFullPathName());
        juce::MessageManager::callAsync ([&, box] {
            stillOpenAtTheFolder = shownBrowser() == box && clickNameBox (*box).getText().isEmpty();
            type (*box, song.getFullPathName());
            std::fprintf (stderr, "after typing [%s] focus %s\n", clickNameBox (*box).getText().toRawUTF8(), typeid (*juce::Component::getCurrentlyFocusedComponent()).name());
            // Never left waiting for a person.
            juce::MessageManager::callAsync ([] {
                if (auto* open = shownBrowser(); open != nullptr && (std::fprintf (stderr, "step3 [%s]\n", clickNameBox (*open).getText().toRawUTF8()), true))
                    open->exitModalState (0);
            });
        });
    });
    const auto chosen = file_dialog::choose ({ "Open", folder, "*.wav", false, {} });
    EXPECT_TRUE (stillOpenAtTheFolder);
    EXPECT_EQ (chosen.getFullPathName(), song.getFullPathName());
}
