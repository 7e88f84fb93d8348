# Installing Driftmark as a desktop application, in GNU's folders and by freedesktop's
# conventions. Included once, after the targets, from the top-level CMakeLists.txt.
include(GNUInstallDirs)

# An installed copy keeps its data in the user's data folder, and knows itself by the folder
# it runs from.
target_compile_definitions(driftmark_core PRIVATE DRIFTMARK_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}")
target_compile_definitions(driftmark PRIVATE DRIFTMARK_VERSION="${PROJECT_VERSION}")
