# Gives the CTest entry `name` a runtime folder of its own in the build tree,
# so that the lock files of named mutexes (the board mutex, the script lock)
# are never shared between test programs that CTest runs side by side, nor
# with a host or demo that the developer runs at the same time.
function(crvn2_private_runtime_dir name)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/runtime/${name})
  file(MAKE_DIRECTORY ${dir})
  file(CHMOD ${dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "XDG_RUNTIME_DIR=${dir}")
endfunction()
