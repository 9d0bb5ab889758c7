/*
 * Implements the test effects and the fixture that resets process-wide state around each test.
 * Scripts name the effects, the class list finds their descriptors, and static counters and
 * captured boxes let tests see what ran.
 */
#include "test_support.h"

#include "core/error_log.h"
#include "core/message_box.h"
#include "demo/class_registry.h"
#include "platform/audio_output.h"
#include "render/render_device.h"

int TestFillEffect::renders = 0;
int TestFailEffect::inits = 0;
std::vector<std::string> DemoTest::boxes;

// The colour is required, while the switch is optional and leaves once false when absent.
int TestFillEffect::Init() {
  auto* c = GetParamAs<CColorValue>(0, kParamColor);
  if (!c) return 5;
  colour = c->value;
  if (auto* o = GetParamAs<CBoolValue>(1, kParamBool)) once = o->value != 0;
  return 0;
}

int TestFillEffect::Render(const CPartTime&) {
  // Both counters rise before the device check, so a Render that fails is counted too.
  ++renders;
  ++ownRenders;
  if (!device) return 1;
  if (!once || ownRenders == 1) device->clear(colour);
  return 0;
}

namespace {

class NullDesc : public CBuiltinClassDesc {
 public:
  const char* ClassName() override { return "TestNull"; }
  int ClassKind() override { return kEffectClass; }
  const char* Description() override { return "creates nothing"; }
  void* Create() override { return nullptr; }
};

void CaptureBox(const char*, const char* text, MessageBoxIcon) { DemoTest::boxes.push_back(text); }

}  // namespace

void RegisterTestClasses() {
  // The descriptors are static because the list is given their addresses. SetUp destroys the list,
  // so each test has to register them again.
  static TEffectClassDesc<TestFillEffect> fill("TestFill", "fills the device");
  static TEffectClassDesc<TestFailEffect> fail("TestFail", "fails its init");
  static TEffectClassDesc<TestLinkEffect> link("TestLink", "one synchro link");
  static NullDesc null;
  CClassList* list = CClassList::Instance();
  list->Add(&fill);
  list->Add(&fail);
  list->Add(&link);
  list->Add(&null);
}

void DemoTest::SetUp() {
  boxes.clear();
  // No audio device: the manager plays into the null output.
  SetDefaultAudioOutputKind(AudioOutputKind::Null);
  SetMessageBoxSink(&CaptureBox);
  TKError::Destroy();
  CClassRegistry::Destroy();
  CClassList::Destroy();
  TestFillEffect::renders = 0;
  TestFailEffect::inits = 0;
}

void DemoTest::TearDown() {
  CClassRegistry::Destroy();
  CClassList::Destroy();
  // The log goes last, so messages logged while the others are destroyed vanish with it.
  TKError::Destroy();
  SetMessageBoxSink(nullptr);
}

std::vector<std::string> DemoTest::Messages() {
  std::vector<std::string> messages;
  for (const auto& entry : TKError::Instance()->Entries()) messages.push_back(entry.Message());
  return messages;
}

// Rows are stored one after another; x and y must lie inside the surface.
uint32_t Pixel(const TKSurface& surface, int x, int y) { return surface.pixels[y * surface.width + x]; }
