// What the application tests share beyond the common test support (files, sample bytes,
// reference texts): files made by Tavrel's own runs, settings kept out of the user's home,
// and a way to act on a modal dialog once it is up.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

class QWidget;

namespace gui_support {

using tavrel::testing::Exists;
using tavrel::testing::ReadFile;
using tavrel::testing::SampleBytes;
using tavrel::testing::TempDir;
using tavrel::testing::WriteFile;

// Encodes `source` with Tavrel's encode run into `folder`; returns the outputs' paths.
std::vector<std::string> EncodeWithTavrel(const std::string& source, const std::string& folder,
                                          int part_size_kb);
// Decodes the text at `path` with Tavrel's decode run into `folder`; returns the log message.
std::string DecodeWithTavrel(const std::string& path, const std::string& folder);

// The names of the entries of `folder`.
std::set<std::string> Listing(const std::string& folder);

// Points the per-user settings at a folder of the test program's own and empties them.
void UseTemporarySettings();
void ClearSettings();
// The stored value of a key of Setup (DEF_ENCODE, DEF_DECODE, ENCODE_FORM), or nothing when
// absent.
std::optional<QString> StoredSetting(const char* name);

// Processes events until `condition` holds or five seconds pass; true when it held.
bool Eventually(const std::function<bool()>& condition);

// Calls `act` with the next modal window to come up, from within its event loop. Fails the
// running test when none comes within a few seconds.
void OnNextModal(std::function<void(QWidget*)> act);
// The same for the next popup (a context menu).
void OnNextPopup(std::function<void(QWidget*)> act);

}  // namespace gui_support
