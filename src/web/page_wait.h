// The page's one way of letting time pass: the machine's code gives the browser its turn and is
// resumed afterwards, where it was (the build unwinds and rewinds its stack for that), so the
// page stays responsive while the run goes on.
#pragma once

namespace web {

// Hands the browser its turn for about `milliseconds` (0: just its events and drawing).
void GiveBrowserTurn(int milliseconds);

}  // namespace web
