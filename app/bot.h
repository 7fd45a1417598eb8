// A bot player for the console: `bot GAMES [MODE] [SEED]` plays whole games
// through the console's own commands (taps, drags, keys, the stand-ins'
// answers), never `set`, and checks the game's invariants, each resolved
// drop against the board's own resolution, and a ledger of coins after
// every action. Its reply counts what it did; a broken invariant
// stops it with the check, the action, the seed and the game named.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/game_mng.h"

namespace tessoro::platform {
class Engine;
}

// Runs one console line and answers its reply; a refused line answers ok: false.
using ConsoleLine = std::function<nlohmann::ordered_json(const std::string&)>;

// What in a resolved drop differs from the board's own resolution of the
// board it started from: the board, the score and each booked counter, each
// named with both values; empty when they agree.
std::string DropMismatch(const GameMng::DropTrace& drop);

// `args` is the whole command ("bot", GAMES, …). The engine is only read,
// to see what a player would see; every action goes through `run`.
nlohmann::ordered_json RunBot(const std::vector<std::string>& args, tessoro::platform::Engine& engine,
                              const ConsoleLine& run);
