// A folder of the recovery target, held open. Everything below it is
// created and opened relative to this handle, and a subfolder is only ever
// opened when it is a real folder, never through a symbolic link.
#pragma once

#include <string>

class TargetFolder {
public:
  TargetFolder() = default;
  ~TargetFolder() { Close(); }
  TargetFolder(TargetFolder&& other) noexcept;
  TargetFolder& operator=(TargetFolder&& other) noexcept;
  TargetFolder(const TargetFolder&) = delete;
  TargetFolder& operator=(const TargetFolder&) = delete;

  // The folder the user chose; false when it does not exist or is not a
  // folder.
  bool Open(const std::string& path);
  // The subfolder name of parent; false when it is missing or is a link.
  bool OpenChild(const TargetFolder& parent, const std::string& name);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // For messages and the caller's summary; never used to reach the folder.
  const std::string& Path() const { return path_; }

private:
  int fd_ = -1;
  std::string path_;
};

// The path of name inside folder, for messages.
std::string JoinPath(const std::string& folder, const std::string& name);
