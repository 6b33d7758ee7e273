# `cpack -G DEB` in a build folder: a Debian package of what `cmake --install` installs, under
# /usr, named horizel_VERSION_ARCH.deb. Its dependencies are the libraries its program and
# libraries link, found by dpkg-shlibdeps (dpkg-dev, which build-essential brings).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME horizel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Horizel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "infinite ground plane module and the ray tracer that hosts it")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "An unbounded, flat ground plane built as a volumetric plug-in module (horizel.p), and "
  "horizel, a multi-threaded ray tracer that loads the module and renders scene files "
  "(JSON) to PNG, OpenEXR and PFM pictures: frames, pieces of frames merged again, render "
  "passes, panoramas around the scene.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Horizel developers <horizel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completion script is read by bash-completion; the program runs without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
include(CPack)
