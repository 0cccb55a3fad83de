#include "host/messages.h"

#include <map>
#include <mutex>
#include <new>

#include "host/console.h"

namespace host {

namespace {

struct chosen {
  std::mutex lock;
  bool translating = false;
  // By the address of the German text: each message is converted and
  // looked up once, and the pointer handed out stays valid.
  std::map<const char*, std::optional<std::string>> texts;
};

chosen& language() {
  static chosen state;
  return state;
}

}  // namespace

void chooselanguage() {
  chosen& state = language();
  std::lock_guard<std::mutex> hold(state.lock);
  state.translating = pickcatalog();
  state.texts.clear();
}

const char* tr(const char* german) {
  chosen& state = language();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.translating) return german;
  // The message about memory running out is asked for when it has.
  try {
    auto [at, added] = state.texts.try_emplace(german);
    if (added) {
      // The catalogs are UTF-8; the console takes code page 437 and converts
      // it back at the terminal. A translation with a character code page
      // 437 hasn't would be garbled there, so the German text is shown
      // instead.
      if (std::optional<std::string> found = lookup(cp437toutf8(german))) {
        cp437result back = utf8tocp437(*found);
        if (back.problem.empty()) at->second = std::move(back.text);
      }
    }
    return at->second ? at->second->c_str() : german;
  } catch (const std::bad_alloc&) {
    return german;
  }
}

}  // namespace host
