#include "budget.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>

namespace budget {

std::uint64_t entry_bytes(bool nodes_from_new) {
  constexpr std::uint64_t node = 4 * sizeof(void *) + 16;
  constexpr std::uint64_t align = alignof(std::max_align_t);
  return nodes_from_new ? (node + sizeof(void *) + align - 1) / align * align
                        : node;
}

std::uint64_t piece_bytes(const Ask &ask, std::uint64_t page) {
  const std::uint64_t size = std::max(std::min(piece, ask.fills), ask.needs);
  return (size + page - 1) / page * page;
}

bool reading_due(std::uint64_t unchecked, double since, double next,
                 std::uint64_t bytes) {
  return unchecked >= bytes || since >= next;
}

std::uint64_t margin(std::uint64_t room) {
  return room / margin_share + margin_fixed;
}

std::uint64_t ceiling(std::uint64_t tally) {
  return tally + tally / slack_share + slack_fixed;
}

// The budget, which must hold the bound, is the room at the start less the
// margin, and the run holds some of the room besides its tally.
std::uint64_t room_needed(std::uint64_t tally) {
  return (tally + margin_fixed) * margin_share / (margin_share - 1) +
         held_besides_tally;
}

// A budget from the memory or a cgroup keeps the margin; one from an
// address-space or data limit is exact and keeps none. A tally whose bound
// fits in the budget may reach past it by its slack, and its address space
// by a little more, so that it finishes; the reserve raises a limit the run
// sets, and is kept below a data limit.
Plan plan(const Start &start) {
  Plan p{};
  p.spare = ~std::uint64_t{0};
  Bytes budget = start.room;
  if (budget) {
    budget = sub_sat(*budget, margin(*budget));
  }
  const std::uint64_t limit = start.address_limit.value_or(~std::uint64_t{0});
  if (start.address_limit) {
    budget = std::min(budget.value_or(~std::uint64_t{0}),
                      sub_sat(limit, start.used));
  }
  const std::uint64_t data =
      sub_sat(start.data_limit.value_or(~std::uint64_t{0}), start.data_used);
  if (start.data_limit) {
    budget = std::min(budget.value_or(~std::uint64_t{0}), data);
  }
  if (!budget || *budget >= sub_sat(SIZE_MAX, start.used)) {
    return p; // nothing read, or more than can be addressed
  }
  p.budget = budget;
  p.reach = start.tally <= *budget
                ? std::max(*budget, ceiling(start.tally) + reach_beyond)
                : *budget;
  const std::uint64_t reserve = start.nodes_from_new ? 0 : reserve_fixed;
  const std::uint64_t room = sub_sat(limit, start.used);
  p.spare = sub_sat(room, std::min(reserve, room / reserve_share));
  if (!start.address_limit || start.used + p.reach + reserve < limit) {
    p.new_limit = start.used + p.reach + reserve;
    p.spare = p.reach;
  }
  p.spare =
      std::min(p.spare, sub_sat(data, std::min(reserve, data / reserve_share)));
  return p;
}

Rule::Rule(const First &first)
    : margin_(margin(first.room)),
      budget_(first.budget.value_or(~std::uint64_t{0})), tally_(first.tally),
      first_room_(first.room), last_room_(first.room), last_time_(first.time),
      last_limits_(first.limits) {}

// A take that lasted no longer than a jump (a neighbour that takes much at
// once) is kept for only until the next reading, which comes soon; one
// that goes on is a rate, kept for as long as the last reading took. A
// take ends once the others took no more than quiet for longer than a jump
// lasts.
double Rule::theirs_writing(const Reading &now, std::uint64_t grew,
                            double part) {
  if (last_interval_ <= 0) {
    grew = 0; // the first reading: no reading before it to tell a take by
  }
  if (grew > quiet) {
    if (taking_ == 0) {
      taking_from_ = last_time_;
    }
    taking_ += grew;
    taking_last_ = now.time;
  } else if (taking_ != 0 && now.time - taking_last_ > jump_time) {
    takes_[next_take_] = {taking_last_, taking_};
    next_take_ = (next_take_ + 1) % takes_kept;
    taking_ = 0;
  }
  // A take is kept for at its pace (since the last reading, or over all of
  // it, whichever is faster), twice over, until the next reading; while it
  // is young, no less than charge_slack.
  const bool young = taking_ != 0 && now.time - taking_from_ <= jump_time;
  next_reading_ = young ? jump_interval : write_interval;
  double kept = static_cast<double>(grew) * rate_factor * part;
  if (taking_ != 0) {
    const double pace =
        std::max(static_cast<double>(grew) / (now.time - last_time_),
                 static_cast<double>(taking_) / (now.time - taking_from_));
    // Until the next reading: as soon as it comes while the take is young,
    // and then no sooner than the last two readings came, as to a slow
    // reader.
    const double until =
        young ? next_reading_
              : std::max(next_reading_,
                         std::min(now.time - last_time_, last_interval_));
    kept = pace * rate_factor * until;
    kept = young ? std::max(kept, double{charge_slack}) : kept;
  }
  std::uint64_t largest = 0, again = 0; // the two largest takes lately
  for (const Take &t : takes_) {
    if (t.bytes != 0 && now.time - t.time <= take_window) {
      again = std::max(again, std::min(largest, t.bytes));
      largest = std::max(largest, t.bytes);
    }
  }
  return std::max(kept, static_cast<double>(again) * rate_factor);
}

bool Rule::leaves_room(const Reading &now, std::uint64_t spare) const {
  if (now.rest <= 0) {
    return false;
  }
  const std::uint64_t lately = std::accumulate(
      std::begin(takes_), std::end(takes_), taking_,
      [&now](std::uint64_t sum, const Take &t) {
        return sum + (now.time - t.time <= take_window ? t.bytes : 0);
      });
  const double over = std::max(std::min(take_window, now.time - writing_from_),
                               now.time - last_time_);
  const double rate = over > 0 ? static_cast<double>(lately) / over : 0;
  return rate * rate_factor * now.rest + double{charge_slack} <=
         static_cast<double>(spare);
}

Bytes Rule::regroup(std::uint64_t room, std::uint64_t held) {
  last_room_ = room;
  first_room_ = room + held; // as if it had started there, and taken held
  const std::uint64_t budget = held + sub_sat(room, margin(room));
  if (budget >= budget_) {
    return std::nullopt;
  }
  budget_ = budget;
  margin_ = margin(room);
  return budget;
}

Verdict Rule::judge(const Reading &now) {
  const double took = now.time - last_time_;
  const double part =
      last_interval_ > 0 ? std::min(1.0, last_interval_ / took) : 0;
  std::uint64_t grew =
      sub_sat(sub_sat(sub_sat(last_room_, now.room), now.since), now.cached);
  if (now.writing && !now.in_memory) {
    grew = sub_sat(grew, now.kin);
  }
  if (now.limits != last_limits_) {
    grew = 0; // the room moved with the limit
  }
  if (now.writing && writing_from_ < 0) {
    writing_from_ = last_time_;
  }
  const double theirs = now.writing
                            ? theirs_writing(now, grew, part)
                            : static_cast<double>(grew) * rate_factor * part;
  // What comes is the output's once the tally is built: the bound caps
  // only the tally's growth.
  const std::uint64_t keep =
      (now.writing && !now.in_memory ? 0 : margin_) +
      (now.writing || tally_ > budget_
           ? now.coming
           : std::min(now.coming,
                      sub_sat(tally_ + tally_ / slack_share, now.held)));
  const bool short_of_room =
      (static_cast<double>(sub_sat(now.room, keep)) < theirs ||
       now.room < keep) &&
      !(now.writing && now.room >= keep && leaves_room(now, now.room - keep));
  // An output to a file in memory may take what is left past the margin
  // and the others' share before the next reading, which comes at the
  // first look after the bytes given (a look's bytes later at most).
  const double past = static_cast<double>(sub_sat(now.room, margin_)) - theirs -
                      double{look_bytes};
  next_bytes_ = past >= double{reading_interval} ? reading_interval
                : past > 0 ? static_cast<std::uint64_t>(past)
                           : 0;
  last_room_ = now.room;
  last_interval_ = took;
  last_time_ = now.time;
  last_limits_ = now.limits;
  if (!short_of_room) {
    return Verdict::grow;
  }
  // The run's own: its budget would be spent, or what the room lost since
  // the start is what the run took but for the margin, which is for what
  // the kernel charges it besides.
  const bool own = now.held + now.coming > budget_ ||
                   sub_sat(sub_sat(first_room_, now.room), now.held) <= margin_;
  if (!now.writing && own) {
    return Verdict::budget;
  }
  return now.writing && now.in_memory ? Verdict::file_in_memory
                                      : Verdict::shared_room;
}

} // namespace budget
