#pragma once

#include <chrono>

namespace kit {
class DataSet;
}

// Another program's commit comes to the program as news: on a data file at the next look, on a
// server a moment after the commit returns. Brings the cursor up to date once news of a commit to
// its table has come, waiting a few seconds at most; it then stands as after any look, on every
// commit made before the news came.
void catchUpWithOthers(kit::DataSet& cursor);

// Runs the event loop until the cursor is brought up to date by itself (it reads its rows again),
// as the open windows' cursors are after another program's commit, waiting a few seconds at most
// (or as long as given); false when it was not.
bool broughtUpToDate(kit::DataSet& cursor, std::chrono::milliseconds within = std::chrono::seconds(5));
