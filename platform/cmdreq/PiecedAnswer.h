#pragma once

#include <functional>
#include <string>

#include "platform/orb/Types.h"

namespace Agent {

// The client's backlog below which the next piece of an answer is built.
inline constexpr std::size_t kPieceBacklog = 1024 * 1024;
// How often a piece waiting for the client to take the backlog looks again; real time, as the client keeps it.
inline constexpr double kPieceRetrySeconds = 0.02;

// Answers `fd` with a text too large to build in one turn of the loop: `next` appends the next piece and
// says whether more follow. The first piece is built at once, each further one on a later turn and only
// while the client has less than kPieceBacklog waiting, so the answer neither stops the loop nor piles up
// in memory. The connection is held meanwhile and closed after the last piece, or as soon as it is closed,
// given up or its client gone.
void answerInPieces(Orb::U32 fd, std::function<bool(std::string& out)> next);

}  // namespace Agent
