#include "VarnelDemoApplication.h"

START_JUCE_APPLICATION (VarnelDemoApplication)
