// Shared pieces of the application tests: temporary folders with files in them, uuencoded
// files made by Tavrel's own encoder, settings kept out of the user's home, and a way to act
// on a modal dialog once it is up.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace test_support {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Bytes that exercise every value: (i * 131 + 7) mod 256.
std::string SampleBytes(std::size_t size);

// Encodes `source` with Tavrel's encode run into `folder`; returns the outputs' paths.
std::vector<std::string> EncodeWithTavrel(const std::string& source, const std::string& folder,
                                          int part_size_kb);
// Decodes the text at `path` with Tavrel's decode run into `folder`; returns the log message.
std::string DecodeWithTavrel(const std::string& path, const std::string& folder);

// The names of the entries of `folder`.
std::set<std::string> Listing(const std::string& folder);

class TempFolder {
  public:
    TempFolder();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    QTemporaryDir m_dir;
    std::string m_path;
};

// Points the per-user settings at a folder of the test program's own and empties them.
void UseTemporarySettings();
void ClearSettings();
// The stored value of DEF_ENCODE or DEF_DECODE, or nothing when absent.
std::optional<QString> StoredSetting(const char* name);

// Processes events until `condition` holds or five seconds pass; true when it held.
bool Eventually(const std::function<bool()>& condition);

// Calls `act` with the next modal window to come up, from within its event loop. Fails the
// running test when none comes within a few seconds.
void OnNextModal(std::function<void(QWidget*)> act);

}  // namespace test_support
