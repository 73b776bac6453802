#include "SingleInstance.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace
{
// What a message starts with, so that nothing else on the port is taken for one.
constexpr juce::uint32 magic = 0x56726e31;
constexpr int connectMilliseconds = 1000;
} // namespace

// The running copy's end of a connection (told on the message thread), or a later start's (told
// on the connection's own thread, as the start waits on the message thread for the answer).
class SingleInstance::Connection final : public juce::InterprocessConnection
{
public:
    explicit Connection (SingleInstance* receiver = nullptr)
        : InterprocessConnection (receiver != nullptr, magic), owner (receiver)
    {
    }
    ~Connection() override { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock& message) override
    {
        if (owner == nullptr)
        {
            if (message.toString() == acknowledgement)
                answered.signal();
        }
        else if (owner->received (message))
            sendMessage (juce::MemoryBlock (acknowledgement, std::strlen (acknowledgement)));
    }

    // Whether the copy running took the files: only it answers so.
    bool waitForAnswer() { return answered.wait (connectMilliseconds); }

private:
    static constexpr const char* acknowledgement = "taken";
    SingleInstance* const owner;
    juce::WaitableEvent answered;
};

SingleInstance::SingleInstance (const juce::File& storageFolder) : file (storageFolder.getChildFile ("running"))
{
}

SingleInstance::~SingleInstance()
{
    stop();
    connections.clear();
    // A later start finds no copy running rather than a port someone else may hold by then.
    if (secret.isNotEmpty() && file.loadFileAsString().endsWith (secret))
        file.deleteFile();
}

bool SingleInstance::handOver (const juce::StringArray& files)
{
    const auto fields = juce::StringArray::fromTokens (file.loadFileAsString().trim(), " ", {});
    const int port = fields[0].getIntValue();
    if (fields.size() != 2 || port <= 0 || port > 65535)
        return false;

    Connection connection;
    if (! connection.connectToSocket ("127.0.0.1", port, connectMilliseconds))
        return false;
    juce::StringArray lines { fields[1] };
    lines.addArray (files);
    const auto text = lines.joinIntoString ("\n");
    // A port that another program holds by now takes the message but gives no answer.
    return connection.sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())) && connection.waitForAnswer();
}

bool SingleInstance::listen()
{
    secret = juce::Uuid().toString() + juce::Uuid().toString();
    if (! beginWaitingForSocket (0, "127.0.0.1"))
        return false;
    // The secret is what lets a start hand files over: only this user may read it.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".new");
    if (! file.getParentDirectory().createDirectory()
        || ! temporary.replaceWithText (juce::String (getBoundPort()) + " " + secret)
        || ::chmod (temporary.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) != 0 || ! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        stop();
        return false;
    }
    return true;
}

// On the server's thread, the only one that touches `connections` until stop() has ended it.
juce::InterprocessConnection* SingleInstance::createConnectionObject()
{
    // Connections that have ended are let go as new ones come.
    connections.erase (std::remove_if (connections.begin(), connections.end(),
                                       [] (const auto& connection) { return ! connection->isConnected(); }),
                       connections.end());
    connections.push_back (std::make_unique<Connection> (this));
    return connections.back().get();
}

bool SingleInstance::received (const juce::MemoryBlock& message)
{
    juce::StringArray lines;
    lines.addLines (message.toString());
    if (lines.isEmpty() || lines[0] != secret)
        return false;
    lines.remove (0);
    lines.removeEmptyStrings();
    if (onFiles)
        onFiles (lines);
    return true;
}
