#pragma once

// Small effect classes and a fixture for the demo engine's tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/effect.h"
#include "surface/surface.h"

// Fills its working device with parameter 0 (a colour). With parameter 1
// (a switch) set, it fills only on its first Render: the device then keeps
// that picture unless something else draws.
class TestFillEffect : public CEffect {
 public:
  int Init() override;
  int Render(const CPartTime& time) override;
  int ParamCount() override { return 2; }
  int ParamKind(int i) override { return i == 0 ? 4 : i == 1 ? 2 : -1; }
  const char* ParamName(int i) override { return i == 0 ? "Color" : i == 1 ? "Once" : nullptr; }

  static int renders;  // every Render of every instance
  uint32_t colour = 0;
  bool once = false;
  int ownRenders = 0;
};

// Init fails with 5 (a bad parameter).
class TestFailEffect : public CEffect {
 public:
  int Init() override {
    ++inits;
    return 5;
  }
  int Render(const CPartTime&) override { return 0; }
  int ParamCount() override { return 0; }
  int ParamKind(int) override { return -1; }
  const char* ParamName(int) override { return nullptr; }
  static int inits;
};

// Uses one synchro link; draws nothing.
class TestLinkEffect : public CEffect {
 public:
  int Init() override { return 0; }
  int Render(const CPartTime&) override { return 0; }
  int ParamCount() override { return 0; }
  int ParamKind(int) override { return -1; }
  const char* ParamName(int) override { return nullptr; }
  int SynchroCount() override { return 1; }
};

// Adds the test classes ("TestFill", "TestFail", "TestLink", and
// "TestNull" whose Create gives null) to the class list.
void RegisterTestClasses();

// Captures message boxes, starts every test with an empty error log and
// destroys the registry and the log afterwards.
class DemoTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The logged messages, in order.
  static std::vector<std::string> Messages();

 public:
  static std::vector<std::string> boxes;  // captured message boxes
};

uint32_t Pixel(const TKSurface& surface, int x, int y);
