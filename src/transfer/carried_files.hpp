// Which of the files beside the database go into a bundle.
#pragma once

#include "transfer/bundle.hpp"

namespace vesk_core::transfer {

// Whether a bundle carries sources.json and agents.json, which can hold API keys.
enum class Configuration { left_out, included };

// All but the attached files. Follows links. A folder that is there but cannot be listed is an error: the
// bundle would be incomplete.
Result<std::vector<CarriedFile>> carried_files(const Paths& paths, Configuration configuration);

// The attached files of these rows. Nothing else in their folders is one: not a copy that was cut short, nor
// a file whose row never came.
std::vector<CarriedFile> attached_files(const Paths& paths, const std::vector<Attachment>& rows);

} // namespace vesk_core::transfer
