/*
 * Hands the program's start-up and event loop to VarnelApplication through JUCE's entry macro.
 */
#include "VarnelApplication.h"

START_JUCE_APPLICATION (VarnelApplication)
