#include "KeyList.h"

#include "Palette.h"

#include <cmath>

namespace
{
juce::Font keyFont() { return juce::Font (13.0f, juce::Font::bold); }
juce::Font actionFont() { return juce::Font (13.0f); }
// Between a key cap's edge and its text, and between the columns.
constexpr int capPadding = 6;
constexpr int columnGap = 10;

int widthOf (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

KeyList::KeyList (std::vector<std::pair<juce::String, juce::String>> shortcuts)
    : keys (std::move (shortcuts))
{
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setWantsKeyboardFocus (false);
    list.setTitle ("Keyboard shortcuts");
    addAndMakeVisible (list);
    setSize (idealWidth(), idealHeight());
}

KeyList::~KeyList()
{
    list.setModel (nullptr);
}

int KeyList::keyColumnWidth() const
{
    int widest = 0;
    for (const auto& key : keys)
        widest = juce::jmax (widest, widthOf (keyFont(), key.first));

    return widest + 2 * capPadding;
}

int KeyList::idealWidth() const
{
    int widest = 0;
    for (const auto& key : keys)
        widest = juce::jmax (widest, widthOf (actionFont(), key.second));

    const int notesWidth = noteColumnWidth();
    return 2 * margin + keyColumnWidth() + columnGap + widest + capPadding + (notesWidth > 0 ? columnGap + notesWidth : 0);
}

int KeyList::noteColumnWidth() const
{
    int widest = noteRoom.isEmpty() ? 0 : widthOf (actionFont(), noteRoom);
    for (const auto& note : notes)
        widest = juce::jmax (widest, widthOf (actionFont(), note));
    return widest;
}

void KeyList::setNotes (std::vector<juce::String> newNotes, const juce::String& roomFor)
{
    notes = std::move (newNotes);
    noteRoom = roomFor;
    list.repaint();
}

void KeyList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < getNumRows() && onRowClicked)
        onRowClicked (row);
}

int KeyList::idealHeight() const
{
    return 2 * margin + rowHeight * (int) keys.size();
}

int KeyList::getNumRows()
{
    return (int) keys.size();
}

void KeyList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (row < 0 || row >= getNumRows())
        return;

    const auto& [key, action] = keys[(size_t) row];
    const int keyWidth = keyColumnWidth();
    const juce::Rectangle<int> cap (keyWidth - widthOf (keyFont(), key) - 2 * capPadding, 2,
                                    widthOf (keyFont(), key) + 2 * capPadding, height - 4);

    g.setColour (palette::button);
    g.fillRoundedRectangle (cap.toFloat(), 3.0f);
    g.setColour (palette::on);
    g.setFont (keyFont());
    g.drawText (key, cap, juce::Justification::centred, false);

    const int notesWidth = noteColumnWidth();
    g.setColour (palette::text);
    g.setFont (actionFont());
    g.drawText (action, keyWidth + columnGap, 0, width - keyWidth - columnGap - notesWidth, height, juce::Justification::centredLeft, true);
    if (row < (int) notes.size())
    {
        g.setColour (palette::caption);
        g.drawText (notes[(size_t) row], width - notesWidth, 0, notesWidth, height, juce::Justification::centredRight, true);
    }
}

juce::String KeyList::getNameForRow (int row)
{
    if (row < 0 || row >= getNumRows())
        return {};

    return keys[(size_t) row].first + ": " + keys[(size_t) row].second;
}

void KeyList::paint (juce::Graphics& g)
{
    g.fillAll (palette::panel);
}

void KeyList::resized()
{
    list.setBounds (getLocalBounds().reduced (margin));
}
