#pragma once

/// The two looks of the single-selection lookup: a plain list, or the list with the
/// search bar.
enum pgStyle { pgSingle, pgWordSearch };
