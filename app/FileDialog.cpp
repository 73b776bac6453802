#include "FileDialog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The program's full path when it is on the PATH; none otherwise. Looked up here rather than by
// running `which`, which would mean starting a process.
juce::File onPath (const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const juce::File candidate = juce::File (folder).getChildFile (program);
        if (folder.isNotEmpty() && candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

juce::File fileNamed (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// This program's window: the active one, else the first.
juce::String windowId()
{
    auto* top = juce::TopLevelWindow::getActiveTopLevelWindow();
    if (top == nullptr && juce::TopLevelWindow::getNumTopLevelWindows() > 0)
        top = juce::TopLevelWindow::getTopLevelWindow (0);
    if (top != nullptr && top->isOnDesktop())
        return juce::String ((juce::uint64) (juce::pointer_sized_uint) top->getWindowHandle());
    return {};
}

juce::StringArray zenityArguments (const juce::File& zenity, const file_dialog::Request& request)
{
    juce::StringArray args { zenity.getFullPathName(), "--file-selection", "--title=" + request.title, "--modal" };
    // Without a parent the window manager may raise the main window over the dialog it waits for.
    if (const auto id = windowId(); id.isNotEmpty())
        args.add ("--attach=" + id);
    if (request.save)
        args.add ("--save");
    args.add ("--file-filter=" + juce::StringArray::fromTokens (request.patterns, ";", {}).joinIntoString (" "));
    // A path ending in a slash opens that folder with no name filled in.
    args.add ("--filename=" + request.folder.getFullPathName() + "/" + request.name);
    return args;
}

juce::StringArray kdialogArguments (const juce::File& kdialog, const file_dialog::Request& request)
{
    juce::StringArray args { kdialog.getFullPathName(), "--title=" + request.title };
    if (const auto id = windowId(); id.isNotEmpty())
        args.addArray ({ "--attach", id });
    args.add (request.save ? "--getsavefilename" : "--getopenfilename");
    args.add (request.name.isEmpty() ? request.folder.getFullPathName() : request.folder.getChildFile (request.name).getFullPathName());
    args.add ("(" + request.patterns.replaceCharacter (';', ' ') + ")");
    return args;
}

// Runs the program, with WINDOWID naming this program's window so that the dialog opens above
// it, and returns what it printed, trimmed; empty when it failed or was cancelled.
juce::String runAndRead (const juce::StringArray& args)
{
    int output[2];
    if (::pipe2 (output, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);

    std::vector<std::string> arguments;
    for (const auto& argument : args)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "WINDOWID=", 9) != 0)
            environment.emplace_back (*variable);
    if (const auto id = windowId(); id.isNotEmpty())
        environment.push_back ("WINDOWID=" + id.toStdString());
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (output[1]);
    if (spawned != 0)
    {
        ::close (output[0]);
        return {};
    }

    // The window stays responsive while the dialog is open.
    ::fcntl (output[0], F_SETFL, O_NONBLOCK);
    juce::MemoryOutputStream printed;
    for (;;)
    {
        char chunk[4096];
        const auto count = ::read (output[0], chunk, sizeof chunk);
        if (count > 0)
            printed.write (chunk, (size_t) count);
        else if (count == 0 || errno != EAGAIN)
            break;
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    ::close (output[0]);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? printed.toString().trim() : juce::String();
}
// The framework's own browser, which starts no process. A full path typed into its name box
// chooses that file at the first RETURN; the browser alone would only open its folder.
juce::File browse (const file_dialog::Request& request)
{
    using Browser = juce::FileBrowserComponent;
    const int flags = (request.save ? Browser::saveMode : Browser::openMode) | Browser::canSelectFiles;
    juce::WildcardFileFilter filter (request.patterns, "*", {});
    Browser browser (flags, request.name.isEmpty() ? request.folder : request.folder.getChildFile (request.name), &filter, nullptr);
    juce::FileChooserDialogBox box (request.title, {}, browser, false, juce::Colours::darkgrey);

    juce::File typed;
    for (auto* child : browser.getChildren())
        if (auto* nameBox = dynamic_cast<juce::TextEditor*> (child))
        {
            nameBox->onReturnKey = [&browser, &box, &typed, &request, nameBox, ownReturn = nameBox->onReturnKey] {
                const auto path = nameBox->getText().trim();
                const auto file = browser.getRoot().getChildFile (path);
                const bool usable = request.save ? ! file.isDirectory() && file.getParentDirectory().isDirectory() : file.existsAsFile();
                if (! path.containsChar (juce::File::getSeparatorChar()) || ! usable)
                    return ownReturn();
                typed = file;
                box.exitModalState (1);
            };
            break;
        }

    if (! box.show())
        return {};
    return typed != juce::File() ? typed : browser.getSelectedFile (0);
}
} // namespace

namespace file_dialog
{
juce::File choose (const Request& request)
{
    // The message loop runs while a dialog is open: a second one asked for meanwhile is not shown.
    static bool open = false;
    if (open)
        return {};
    const juce::ScopedValueSetter<bool> opened (open, true);

    const auto zenity = onPath ("zenity"), kdialog = onPath ("kdialog");
    const bool kdeSession = juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");

    if (kdialog != juce::File() && (kdeSession || zenity == juce::File()))
        return fileNamed (runAndRead (kdialogArguments (kdialog, request)));
    if (zenity != juce::File())
        return fileNamed (runAndRead (zenityArguments (zenity, request)));

    return browse (request);
}
} // namespace file_dialog
