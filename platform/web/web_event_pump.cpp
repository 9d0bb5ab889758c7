#include "platform/web/web_event_pump.h"

#include <emscripten.h>

namespace {

CWebEventPump* g_pump = nullptr;

}  // namespace

CWebEventPump::CWebEventPump() { g_pump = this; }

CWebEventPump::~CWebEventPump() {
  if (g_pump == this) g_pump = nullptr;
}

bool CWebEventPump::Poll(PumpEvent* event) {
  if (queue_.empty()) return false;
  *event = queue_.front();
  queue_.pop_front();
  return true;
}

void CWebEventPump::PostQuit() {
  PumpEvent event;
  event.kind = PumpEvent::kQuit;
  // A quit comes before anything queued, as a posted quit message does.
  queue_.push_front(event);
}

void CWebEventPump::PushKey(AppKey key) {
  PumpEvent event;
  event.kind = PumpEvent::kKey;
  event.key = key;
  queue_.push_back(event);
}

// A key press from the page; values outside AppKey are ignored.
extern "C" EMSCRIPTEN_KEEPALIVE void tk_web_push_key(int key) {
  if (g_pump && key >= 0 && key < kAppKeyCount) g_pump->PushKey(static_cast<AppKey>(key));
}
