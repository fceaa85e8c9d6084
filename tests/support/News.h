#pragma once

namespace kit {
class DataSet;
}

// Another program's commit comes to the program as news: on a data file at the next look, on a
// server a moment after the commit returns. Brings the cursor up to date once news of a commit to
// its table has come, waiting a few seconds at most; it then stands as after any look, on every
// commit made before the news came.
void catchUpWithOthers(kit::DataSet& cursor);
