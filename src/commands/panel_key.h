// The wait of the information panels (Table Info, Index Info).
#pragma once

namespace kovu {

// The next key of an information panel; Esc also for a click on its close box.
int panel_key();

}  // namespace kovu
