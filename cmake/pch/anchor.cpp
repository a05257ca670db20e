// The one source of the precompiled-header targets: CMake builds a header only for a target with sources.
