// The desktop's preference for dark colours. GTK 3 knows only about themes, so the preference is fetched from
// the desktop portal and handed to GTK, from which the pages' `prefers-color-scheme` follows.
#pragma once

namespace vesk_core::shell {

// From now on, without waiting for the portal. Where there is none, the theme decides.
void follow_color_scheme();

} // namespace vesk_core::shell
