#pragma once

#include <string>

class CDemo;
class CRenderProfile;

// The table --profile prints at the end of a run: every part in timeline
// order (visual1, then visual2) with its layers indented below it and each
// layer's effects below the layer, then the transitions ("transition N
// (class)"), then the whole frame. Each row gives the frames the element drew in and its mean and
// worst wall-clock milliseconds over those frames (truncated to three
// decimals); the effect with the highest mean is marked. Without a demo, one line saying so.
std::string ProfileReport(const CRenderProfile& profile, const CDemo* demo);
