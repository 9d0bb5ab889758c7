// The SDL event pump: SDL events mapped to the few the player reacts to.

#include <SDL.h>

#include "platform/event_pump.h"

namespace {

// Writes *key only for a listed key and otherwise returns false with *key untouched. The codes
// follow the keyboard layout, not the key's position. A key added here needs its counterpart in
// KeyCode, or PushKey cannot send it.
bool MapKey(SDL_Keycode code, AppKey* key) {
  switch (code) {
    case SDLK_ESCAPE:
      *key = AppKey::kEscape;
      return true;
    case SDLK_F2:
      *key = AppKey::kF2;
      return true;
    case SDLK_F3:
      *key = AppKey::kF3;
      return true;
    case SDLK_F4:
      *key = AppKey::kF4;
      return true;
    case SDLK_F11:
      *key = AppKey::kF11;
      return true;
    case SDLK_a:
      *key = AppKey::kA;
      return true;
    case SDLK_b:
      *key = AppKey::kB;
      return true;
    case SDLK_SPACE:
      *key = AppKey::kSpace;
      return true;
    case SDLK_LEFT:
      *key = AppKey::kLeft;
      return true;
    case SDLK_RIGHT:
      *key = AppKey::kRight;
      return true;
    case SDLK_HOME:
      *key = AppKey::kHome;
      return true;
    case SDLK_r:
      *key = AppKey::kR;
      return true;
    case SDLK_i:
      *key = AppKey::kI;
      return true;
    case SDLK_PERIOD:
      *key = AppKey::kPeriod;
      return true;
    case SDLK_COMMA:
      *key = AppKey::kComma;
      return true;
    case SDLK_PAGEUP:
      *key = AppKey::kPageUp;
      return true;
    case SDLK_PAGEDOWN:
      *key = AppKey::kPageDown;
      return true;
    case SDLK_UP:
      *key = AppKey::kUp;
      return true;
    case SDLK_DOWN:
      *key = AppKey::kDown;
      return true;
    case SDLK_t:
      *key = AppKey::kT;
      return true;
    case SDLK_w:
      *key = AppKey::kW;
      return true;
    case SDLK_l:
      *key = AppKey::kL;
      return true;
    case SDLK_s:
      *key = AppKey::kS;
      return true;
    case SDLK_n:
      *key = AppKey::kN;
      return true;
    default:
      return false;
  }
}

// The inverse of MapKey, used to build the presses PushKey sends.
SDL_Keycode KeyCode(AppKey key) {
  switch (key) {
    case AppKey::kEscape:
      return SDLK_ESCAPE;
    case AppKey::kF2:
      return SDLK_F2;
    case AppKey::kF3:
      return SDLK_F3;
    case AppKey::kF4:
      return SDLK_F4;
    case AppKey::kF11:
      return SDLK_F11;
    case AppKey::kA:
      return SDLK_a;
    case AppKey::kB:
      return SDLK_b;
    case AppKey::kSpace:
      return SDLK_SPACE;
    case AppKey::kLeft:
      return SDLK_LEFT;
    case AppKey::kRight:
      return SDLK_RIGHT;
    case AppKey::kHome:
      return SDLK_HOME;
    case AppKey::kR:
      return SDLK_r;
    case AppKey::kI:
      return SDLK_i;
    case AppKey::kPeriod:
      return SDLK_PERIOD;
    case AppKey::kComma:
      return SDLK_COMMA;
    case AppKey::kPageUp:
      return SDLK_PAGEUP;
    case AppKey::kPageDown:
      return SDLK_PAGEDOWN;
    case AppKey::kUp:
      return SDLK_UP;
    case AppKey::kDown:
      return SDLK_DOWN;
    case AppKey::kT:
      return SDLK_t;
    case AppKey::kW:
      return SDLK_w;
    case AppKey::kL:
      return SDLK_l;
    case AppKey::kS:
      return SDLK_s;
    case AppKey::kN:
      return SDLK_n;
  }
  // A value outside the enumeration ends here; MapKey rejects SDLK_UNKNOWN, so Poll drops such a
  // press.
  return SDLK_UNKNOWN;
}

// SIZE_CHANGED covers resizes by the user and by the program alike, so SDL_WINDOWEVENT_RESIZED
// needs no entry of its own.
bool NeedsRedraw(Uint8 windowEvent) {
  return windowEvent == SDL_WINDOWEVENT_SHOWN || windowEvent == SDL_WINDOWEVENT_EXPOSED ||
         windowEvent == SDL_WINDOWEVENT_SIZE_CHANGED || windowEvent == SDL_WINDOWEVENT_RESTORED ||
         windowEvent == SDL_WINDOWEVENT_MAXIMIZED;
}

}  // namespace

// Hands out one event per call and skips those without a mapping, so false means that SDL's queue
// has run dry. Only the fields belonging to the event's kind are written; the others keep what the
// caller had in them.
bool CSdlEventPump::Poll(PumpEvent* event) {
  // A posted quit comes before anything else, as a posted quit message does;
  // SDL would hand back an event pushed now only after one empty poll.
  if (quitPosted_) {
    // Clearing the flag makes each posted quit arrive once; several posts before a poll merge into
    // one.
    quitPosted_ = false;
    event->kind = PumpEvent::kQuit;
    return true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        event->kind = PumpEvent::kQuit;
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          event->kind = PumpEvent::kActive;
          event->value = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_MOVED) {
          event->kind = PumpEvent::kMove;
          // For a move, data1 and data2 hold the window's new position.
          event->x = e.window.data1;
          event->y = e.window.data2;
          return true;
        }
        if (NeedsRedraw(e.window.event)) {
          event->kind = PumpEvent::kRedraw;
          return true;
        }
        // This leaves the switch but not the loop, so the next event is looked at in the same
        // call.
        break;
      case SDL_MOUSEMOTION: {
        // The state is a mask of the buttons held during the motion, so with both down the value
        // is kPointerLeft | kPointerRight.
        const int buttons = ((e.motion.state & SDL_BUTTON_LMASK) ? kPointerLeft : 0) |
                            ((e.motion.state & SDL_BUTTON_RMASK) ? kPointerRight : 0);
        if (buttons == 0) break;  // only drags move anything
        event->kind = PumpEvent::kPointer;
        event->value = buttons;
        // These are distances since the last motion event, whereas kMove carries a position in the
        // same fields.
        event->x = e.motion.xrel;
        event->y = e.motion.yrel;
        return true;
      }
      case SDL_MOUSEWHEEL:
        // A purely sideways scroll has y at 0 and is dropped.
        if (e.wheel.y == 0) break;
        event->kind = PumpEvent::kWheel;
        // A flipped wheel reports the opposite sign, so -1 from it becomes 1 and the value means
        // the same direction on either setting.
        event->value = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return true;
      case SDL_KEYDOWN:
        // A held key repeats; only the first press toggles anything.
        if (!e.key.repeat && MapKey(e.key.keysym.sym, &event->key)) {
          event->kind = PumpEvent::kKey;
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

void CSdlEventPump::PostQuit() { quitPosted_ = true; }

void CSdlEventPump::Wait(int milliseconds) {
  // A posted quit is not in SDL's queue and would not end the wait, which could then last the
  // whole timeout.
  if (quitPosted_) return;
  // With a null event SDL leaves what arrived in the queue, where the next Poll finds it.
  SDL_WaitEventTimeout(nullptr, milliseconds);
}

// Sends the key through SDL's own queue, so it keeps its place among real input and passes the
// same checks in Poll.
void CSdlEventPump::PushKey(AppKey key) {
  // Zeroing the event also leaves key.repeat at 0; Poll ignores repeated presses.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = KeyCode(key);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  SDL_PushEvent(&e);
}
