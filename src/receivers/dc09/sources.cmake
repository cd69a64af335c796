# The SIA DC-09 input: the codec (frames, CRC, time stamps, AES, keys, events
# and answers, without Qt) and its TCP/UDP server on Qt's sockets.
target_sources(dravnik_receivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/aes_cbc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timestamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/account.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sia_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sia_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/repeat_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recent_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receiver.cpp
)
