# Forwarding latency and rate to the station over a socat pty pair (prints figures).
if(TARGET dravnik_retransmit AND TARGET dravnik_receivers)
  add_executable(retransmit_latency ${CMAKE_CURRENT_LIST_DIR}/retransmit_latency.cpp)
  target_link_libraries(retransmit_latency PRIVATE dravnik_retransmit dravnik_receivers Qt6::Core Qt6::SerialPort)
endif()
