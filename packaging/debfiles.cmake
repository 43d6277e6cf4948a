# Runs inside cpack, on the staged tree, before the package is made: the files Debian
# wants of every package (copyright, changelog) with the maintainer of this package, which
# is one setting (R10_PACKAGE_MAINTAINER, passed to cpack as CPACK_DEBIAN_PACKAGE_MAINTAINER).
set(maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(NOT maintainer MATCHES "^[^<>@]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$" OR maintainer MATCHES "@localhost")
  message(FATAL_ERROR "O pacote precisa de um mantenedor real no campo Maintainer, não "
    "'${maintainer}': configure com -DR10_PACKAGE_MAINTAINER=\"Nome <endereço@domínio>\".")
endif()
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${doc}")
  # Staged per component or not, depending on the generator's settings.
  file(GLOB_RECURSE readme "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/${CPACK_PACKAGE_NAME}/README.md")
  list(GET readme 0 readme)
  get_filename_component(doc "${readme}" DIRECTORY)
endif()
set(MAINTAINER "${maintainer}")
set(VERSION "${CPACK_DEBIAN_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
configure_file("${CPACK_R10_PACKAGING_DIR}/copyright.in" "${doc}/copyright" @ONLY)
configure_file("${CPACK_R10_PACKAGING_DIR}/changelog" "${doc}/changelog.Debian" @ONLY)
# -n: no name or time stamp in the gzip header, so the same source gives the same bytes.
execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${doc}/changelog.Debian")
endif()
file(CHMOD "${doc}/copyright" "${doc}/changelog.Debian.gz"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
