#pragma once

#include <QStringList>

namespace zel::cloud::client {

// The faces of the client's own resources: the five text faces and the icon font.
QStringList bundledFontPaths();

// Registers each bundled face with the font database once per process, straight from the resource
// data when it is stored uncompressed: the database reads the face where the program holds it
// instead of in a copy of its own (a font loader of the views reads each file into memory). The
// views name the faces by their families. Returns the family of each face in the order of
// bundledFontPaths(), empty for one that could not be registered.
QStringList registerBundledFonts();

} // namespace zel::cloud::client
