#pragma once

#include <string>

class CDemo;

// Where the demo is, for the on-screen line and the window title: the time
// of the frame last drawn and the names of the parts it showed.
// decimals: digits of the seconds shown.
std::string PlayInfoText(const CDemo& demo, int decimals);

// The window's caption while a demo plays.
std::string PlayInfoTitle(const CDemo& demo);
