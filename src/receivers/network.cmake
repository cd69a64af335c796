# The TCP and UDP servers of the server group, on Qt's non-blocking sockets.
target_sources(dravnik_receivers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accept_retry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sender_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screening_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_answer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_receiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp_receiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waiting_datagrams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_addresses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_group.cpp
)
target_link_libraries(dravnik_receivers PUBLIC Qt6::Network)
