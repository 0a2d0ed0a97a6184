#pragma once
// The game's helpers reach the engine's UTF-8 walking under their own namespace.

#include "engine/Utf8.h"

namespace TOVAMI::Utils {
using Engine::AppendUtf8;
using Engine::IsWhiteSpace;
using Engine::NextCodePoint;
using Engine::TrimWhiteSpace;
}  // namespace TOVAMI::Utils
