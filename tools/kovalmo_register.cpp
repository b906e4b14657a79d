// kovalmo-register [--unregister]
//
// Installs the Kovalmo GStreamer plugin in the user's own plugin folder
// ($XDG_DATA_HOME/gstreamer-1.0/plugins, usually ~/.local/share/...), so that
// every GStreamer program of that user decodes MPEG-2 video with it; with
// --unregister, removes it again. Removing a plugin that is not installed
// succeeds.
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kPluginFile[] = "libgstkovalmo.so";

// The folder GStreamer scans for a user's own plugins.
fs::path UserPluginFolder() { return fs::path(g_get_user_data_dir()) / "gstreamer-1.0" / "plugins"; }

int Register(const fs::path& plugin) {
  std::error_code error;
  if (!fs::is_regular_file(plugin, error)) {
    std::fprintf(stderr, "kovalmo-register: the plugin %s is missing; build it first\n",
                 plugin.c_str());
    return 1;
  }
  const fs::path folder = UserPluginFolder();
  fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "kovalmo-register: cannot create %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  // Copy beside the target, then rename, so that no program ever loads a
  // half-written plugin.
  const fs::path target = folder / kPluginFile;
  const fs::path partial = folder / (std::string(".") + kPluginFile + ".partial");
  fs::copy_file(plugin, partial, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(partial, target, error);
  if (error) {
    fs::remove(partial, error);
    std::fprintf(stderr, "kovalmo-register: cannot install %s: %s\n", target.c_str(),
                 error.message().c_str());
    return 1;
  }
  std::printf("Kovalmo registered: %s\n", target.c_str());
  return 0;
}

int Unregister() {
  const fs::path target = UserPluginFolder() / kPluginFile;
  std::error_code error;
  fs::remove(target, error);
  if (error) {
    std::fprintf(stderr, "kovalmo-register: cannot remove %s: %s\n", target.c_str(),
                 error.message().c_str());
    return 1;
  }
  std::printf("Kovalmo unregistered\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return Register(KOVALMO_PLUGIN_PATH);
  if (argc == 2 && std::strcmp(argv[1], "--unregister") == 0) return Unregister();
  std::fprintf(stderr, "usage: kovalmo-register [--unregister]\n");
  return 2;
}
