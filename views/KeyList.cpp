/*
 * Draws the shortcut table itself as the list box's model: every width comes from measuring the
 * fonts over the current rows, notes and fixed texts, so that idealWidth(), the titles in paint()
 * and each row's drawing agree. A click is routed by its x position to the key or the note
 * callback. waitingRow is shared state: waitForKey sets it and takes the focus so that keyPressed
 * sees the next key, and painting inverts that row's cap while it is set.
 */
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
// Also measured in keyColumnWidth, so a row switching to this text does not outgrow its column.
const char* const waitingText = "press a key";
const char* const hint = "Click a key, then press your own (ESCAPE keeps it). Click the MIDI column, then move a pedal, "
                         "key or knob.";

// Rounded up, so that text drawn in exactly this width is not cut short by a fraction of a pixel.
int widthOf (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

// Only this component wants the keyboard focus, not the list or the buttons, so a key pressed
// after waitForKey reaches keyPressed here; setSize runs last because the ideal size is measured
// from the rows just moved in.
KeyList::KeyList (Rows shortcuts)
    : rows (std::move (shortcuts))
{
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setWantsKeyboardFocus (false);
    list.setTitle ("Keyboard shortcuts");
    addAndMakeVisible (list);
    defaultKeysButton.setTooltip ("Every key back to the one it had at first");
    defaultMidiButton.setTooltip ("The MIDI controls back to the pedal's: CC 64 play / stop, CC 66 and 67 previous and next loop");
    defaultKeysButton.onClick = [this] { if (onDefaultKeys) onDefaultKeys(); };
    defaultMidiButton.onClick = [this] { if (onDefaultMidi) onDefaultMidi(); };
    defaultKeysButton.setComponentID ("default keys");
    defaultMidiButton.setComponentID ("default MIDI");
    for (auto* button : { &defaultKeysButton, &defaultMidiButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    setWantsKeyboardFocus (true);
    setSize (idealWidth(), idealHeight());
}

KeyList::~KeyList()
{
    // Detaches the list, which is destroyed after this body, so that it makes no further calls
    // into this model.
    list.setModel (nullptr);
}

void KeyList::setRows (Rows newRows)
{
    // updateContent makes the list ask getNumRows again; the component's own size is not
    // recomputed here.
    rows = std::move (newRows);
    list.updateContent();
    list.repaint();
}

juce::String KeyList::keyShown (int row) const
{
    // Outside the waiting row the index goes unchecked into rows, so callers keep row in range.
    return row == waitingRow ? juce::String (waitingText) : rows[(size_t) row].first;
}

int KeyList::keyColumnWidth() const
{
    // Starting from the waiting text keeps the key column wide enough for it whichever row waits.
    int widest = widthOf (keyFont(), waitingText);
    for (const auto& row : rows)
        widest = juce::jmax (widest, widthOf (keyFont(), row.first));

    return widest + 2 * capPadding;
}

int KeyList::idealWidth() const
{
    int widest = 0;
    for (const auto& row : rows)
        widest = juce::jmax (widest, widthOf (actionFont(), row.second));

    const int notesWidth = noteColumnWidth();
    const int table = keyColumnWidth() + columnGap + widest + capPadding + (notesWidth > 0 ? columnGap + notesWidth : 0);
    // The hint takes two lines at most.
    return 2 * margin + juce::jmax (table, widthOf (actionFont(), hint) / 2 + 40);
}

int KeyList::noteColumnWidth() const
{
    // Never narrower than the "MIDI" title; roomFor reserves width for notes not yet shown.
    int widest = widthOf (actionFont(), "MIDI");
    if (noteRoom.isNotEmpty())
        widest = juce::jmax (widest, widthOf (actionFont(), noteRoom));
    for (const auto& note : notes)
        widest = juce::jmax (widest, widthOf (actionFont(), note));
    return widest;
}

void KeyList::setNotes (std::vector<juce::String> newNotes, const juce::String& roomFor)
{
    // Only a repaint: the number of rows is unchanged, so updateContent is not needed.
    notes = std::move (newNotes);
    noteRoom = roomFor;
    list.repaint();
}

void KeyList::waitForKey (int row)
{
    waitingRow = row;
    list.repaint();
    grabKeyboardFocus();
}

bool KeyList::keyPressed (const juce::KeyPress& key)
{
    // Not waiting: false lets the key go on to other handlers.
    if (waitingRow < 0)
        return false;
    // Waiting ends before onKeyChosen runs, so the callback may call waitForKey or setRows again;
    // true is returned for ESCAPE too, so it is consumed here.
    const int row = std::exchange (waitingRow, -1);
    list.repaint();
    if (! key.isKeyCode (juce::KeyPress::escapeKey) && onKeyChosen)
        onKeyChosen (row, key);
    return true;
}

void KeyList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= getNumRows())
        return;
    // Split at the middle of the gap: with a key column of 60, x up to 64 is the key.
    const bool onTheKey = event.x < keyColumnWidth() + columnGap / 2;
    // An empty std::function tests false, so a click with no callback set does nothing.
    if (const auto& clicked = onTheKey ? onKeyClicked : onNoteClicked)
        clicked (row);
}

int KeyList::idealHeight() const
{
    return 2 * margin + titleHeight + rowHeight * (int) rows.size() + footerHeight;
}

int KeyList::getNumRows()
{
    return (int) rows.size();
}

void KeyList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (row < 0 || row >= getNumRows())
        return;

    const auto key = keyShown (row);
    const auto& action = rows[(size_t) row].second;
    const int keyWidth = keyColumnWidth();
    // The cap is right-aligned in the key column: with a key column of 60 and key text 20 wide,
    // the cap is 32 wide at x 28.
    const juce::Rectangle<int> cap (keyWidth - widthOf (keyFont(), key) - 2 * capPadding, 2,
                                    widthOf (keyFont(), key) + 2 * capPadding, height - 4);

    // The waiting row swaps fill and text colours.
    g.setColour (row == waitingRow ? palette::on : palette::button);
    g.fillRoundedRectangle (cap.toFloat(), 3.0f);
    g.setColour (row == waitingRow ? palette::button : palette::on);
    g.setFont (keyFont());
    g.drawText (key, cap, juce::Justification::centred, false);

    const int notesWidth = noteColumnWidth();
    g.setColour (palette::text);
    g.setFont (actionFont());
    // The action is clipped before the notes column, which always keeps at least the title's
    // width.
    g.drawText (action, keyWidth + columnGap, 0, width - keyWidth - columnGap - notesWidth, height, juce::Justification::centredLeft, true);
    // Rows past the last note stay blank.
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

    return keyShown (row) + ": " + rows[(size_t) row].second;
}

void KeyList::paint (juce::Graphics& g)
{
    g.fillAll (palette::panel);
    auto area = getLocalBounds().reduced (margin);
    auto titles = area.removeFromTop (titleHeight);
    g.setColour (palette::caption);
    g.setFont (actionFont());
    // Same column widths as the rows, so each title sits over its column.
    g.drawText ("key", titles.removeFromLeft (keyColumnWidth()), juce::Justification::centredRight, false);
    g.drawText ("MIDI", titles.removeFromRight (noteColumnWidth()), juce::Justification::centredRight, false);
    titles.removeFromLeft (columnGap);
    g.drawText ("what it does", titles, juce::Justification::centredLeft, false);

    auto footer = area.removeFromBottom (footerHeight).withTrimmedTop (2);
    // 24 for the buttons plus 2 of space, leaving the hint 24 pixels.
    footer.removeFromBottom (26);
    g.drawFittedText (hint, footer, juce::Justification::centredLeft, 2, 1.0f);
}

void KeyList::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.removeFromTop (titleHeight);
    // The buttons take the footer's bottom 24 pixels, right-aligned with 8 between them.
    auto buttons = area.removeFromBottom (footerHeight).removeFromBottom (24);
    defaultMidiButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (8);
    defaultKeysButton.setBounds (buttons.removeFromRight (110));
    list.setBounds (area);
}
