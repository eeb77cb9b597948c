#pragma once
// A temporary content folder mounted as the root of a content file system, for the loading tests.

#include <tarvelo/core/vfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace tarvelo::renderer::testing {

class ContentFolder {
public:
    ContentFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "tarvelo-renderer-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        root_ = templ;
    }
    ~ContentFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Copies a file of the tests' data folder.
    void copy_fixture(const std::string& fixture, const std::string& relative) const {
        std::ifstream in(std::string(TARVELO_TEST_DATA) + "/" + fixture, std::ios::binary);
        write(relative, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    void remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }

    // A file system over the folder as it is now.
    std::shared_ptr<core::Vfs> mount() const {
        auto vfs = std::make_shared<core::Vfs>();
        vfs->mount_folder(root_, core::MountOptions{});
        vfs->rebuild_index();
        return vfs;
    }

private:
    std::filesystem::path root_;
};

inline core::VirtualPath vpath(const char* text) { return *core::VirtualPath::parse(text); }

}  // namespace tarvelo::renderer::testing
