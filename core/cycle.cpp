#include "core/cycle.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/match.h"

namespace tavik {

namespace {

constexpr int kSide = TArena::Side;

// Registers outside 1..12 read as 0 and ignore writes.
inline std::int8_t ReadReg(const TProgram& p, int r) {
  return static_cast<unsigned>(r - 1) < 12u ? p.Regs[r] : std::int8_t{0};
}
inline void WriteReg(TProgram& p, int r, int v) {
  if (static_cast<unsigned>(r - 1) < 12u) p.Regs[r] = static_cast<std::int8_t>(v);
}

// The storage index of the cell in front of the machine at (X, Y), or -1 when
// it faces the edge of the active square.
template <int N>
inline int Front(int X, int Y, int i, std::uint8_t dir) {
  switch (dir) {
    case kDirLeft: return X > 1 ? i - 1 : -1;
    case kDirUp: return Y > 1 ? i - kSide : -1;
    case kDirRight: return X < N ? i + 1 : -1;
    case kDirDown: return Y < N ? i + kSide : -1;
    default: return -1;
  }
}

// Copies the slice of the creator's code that crt asks for: entries ip + a to
// ip + b land at entries 1 to b - a + 1. Entries that would be read or written
// outside 1..100 are skipped; b < a copies nothing.
inline void CopySlice(const TProgram& from, int ip, int a, int b, TProgram& to) {
  const int lo = std::max(a, 1 - ip);
  const int hi = std::min({b, 100 - ip, a + 99});
  if (lo > hi) return;
  std::memcpy(&to.Code[lo - a + 1], &from.Code[ip + lo],
              static_cast<std::size_t>(hi - lo + 1) * sizeof(TInstruction));
}

// Gives every machine of the active square its turn; returns the turns given.
template <int N>
std::uint64_t RunTurns(TGameState& S) {
  TCell* const cells = S.Arena.Cells;
  TProgram* const progs = S.Arena.Progs;
  const TOpcodeDelays delay = S.OpcodeDelay;
  std::uint64_t turns = 0;

  for (int Y = 1; Y <= N; ++Y)
    for (int X = 1; X <= N; ++X) cells[TArena::Index(X, Y)].Acted = 0;

  for (int Y = 1; Y <= N; ++Y) {
    for (int X = 1; X <= N; ++X) {
      const int i = TArena::Index(X, Y);
      TCell& c = cells[i];
      if (c.Free | c.Acted) continue;
      ++turns;

      // Fetch. There is no entry outside 1..100: the machine stalls there.
      if (static_cast<unsigned>(c.IP - 1) >= 100u) continue;
      TProgram& p = progs[i];
      const TInstruction e = p.Code[c.IP];

      // Decode. No instruction: nothing happens, for good.
      const TOpcode op = e.Op.Opcode();
      if (op == TOpcode::None) continue;

      // Wait out the delay: an instruction with delay d runs on the d+1-th turn.
      if (c.Wait < delay[op]) {
        ++c.Wait;
        continue;
      }
      c.Wait = 0;

      int a = e.AIsReg ? ReadReg(p, e.A) : e.A;
      const int b = e.BIsReg ? ReadReg(p, e.B) : e.B;

      switch (op) {
        case TOpcode::mov: {  // step forward when the cell in front is free
          c.Acted = 1;
          ++c.IP;
          const int f = Front<N>(X, Y, i, c.Dir);
          if (f >= 0 && cells[f].Free) {
            cells[f] = c;  // Acted is already 1: no second turn further on
            progs[f] = p;
            c.Free = 1;
          }
          break;
        }
        case TOpcode::trn:  // 1 clockwise, 0 anticlockwise, else no turn
          c.Acted = 1;
          if (a == 1) c.Dir = c.Dir == kDirDown ? kDirLeft : c.Dir + 1;
          else if (a == 0) c.Dir = c.Dir == kDirLeft ? kDirDown : c.Dir - 1;
          ++c.IP;
          break;
        case TOpcode::jmp:  // relative, wrapping in 8 bits
          c.IP = static_cast<std::uint8_t>(c.IP + a);
          c.Acted = 1;
          break;
        case TOpcode::rnd:  // Regs[a] := Random(b), b taken as unsigned
          WriteReg(p, a, static_cast<int>(S.Rng.Below(static_cast<std::uint32_t>(b)) & 0xFF));
          ++c.IP;
          c.Acted = 1;
          break;
        case TOpcode::set:
          WriteReg(p, a, b);
          ++c.IP;
          c.Acted = 1;
          break;
        case TOpcode::cmp:  // skip the next entry when a and b differ
          c.IP = static_cast<std::uint8_t>(c.IP + (a != b ? 2 : 1));
          c.Acted = 1;
          break;
        case TOpcode::kll: {  // destroy the machine in front unless it faces us
          const int f = Front<N>(X, Y, i, c.Dir);
          if (f >= 0 && !cells[f].Free && cells[f].Dir != OppositeDir(c.Dir)) {
            cells[f].Free = 1;
            --S.LiveCount[cells[f].Owner];
          }
          ++c.IP;
          c.Acted = 1;
          break;
        }
        case TOpcode::add:
          WriteReg(p, a, ReadReg(p, a) + b);
          ++c.IP;
          c.Acted = 1;
          break;
        case TOpcode::scn: {  // what lies in front: 0 empty, 1 kin, 2 foe, 3 edge
          const int f = Front<N>(X, Y, i, c.Dir);
          p.Regs[1] = f < 0 ? 3 : cells[f].Free ? 0 : cells[f].Owner == c.Owner ? 1 : 2;
          ++c.IP;
          c.Acted = 1;
          break;
        }
        case TOpcode::crt: {  // a new machine in front with a slice of our code
          const int f = Front<N>(X, Y, i, c.Dir);
          if (f >= 0 && cells[f].Free) {
            TCell& n = cells[f];
            TProgram& np = progs[f];
            n.Free = 0;
            n.Owner = c.Owner;
            CopySlice(p, c.IP, a, b, np);
            np.Color = p.Color;
            n.Acted = 1;
            n.Dir = c.Dir;
            n.IP = 1;
            n.Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.Generation) + 1u);
            std::int32_t& best = S.Programs[c.Owner].MaxGeneration;
            if (n.Generation > best) best = n.Generation;
            ++S.LiveCount[c.Owner];
            // Everything else (later entries, registers, name, Wait) is what
            // the cell already held.
          }
          ++c.IP;
          c.Acted = 1;
          break;
        }
        case TOpcode::None:
          break;
      }
    }
  }
  return turns;
}

}  // namespace

void StepCycle(TGameState& S, TGameHost& Host) {
  assert(S.GridSize == kLargeGrid || S.GridSize == kSmallGrid);
  S.Stats.MachineTurns += S.GridSize == kSmallGrid ? RunTurns<kSmallGrid>(S) : RunTurns<kLargeGrid>(S);
  ++S.Stats.Cycles;
  if (CheckVictory(S, Host)) return;  // a tournament has ended
  ++S.CycleCount;
  if (!S.TournamentMode) Host.DrawScene();
}

}  // namespace tavik
