#pragma once
// --collect: the screen reader's folder's driver logs (and the copy Windows keeps in the
// user's VirtualStore when the folder is not writable), the key-definition files beside the
// drivers, the drivers' versions and architectures and the finder's answer, in one zip.

#include <string>
#include <vector>

class SupportCollector {
public:
    // Writes the zip and returns what to say; folder empty: the current folder; zipFolder
    // empty: the Desktop. Sets ok to false when the zip could not be written.
    static std::vector<std::string> Collect(const std::string& folder, const std::string& zipFolder,
                                            const std::vector<std::string>& finderAnswer, bool& ok);
};
