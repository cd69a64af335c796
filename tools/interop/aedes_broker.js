// Aedes, an MQTT broker written by others, on 127.0.0.1:PORT. It writes one
// JSON line per thing a client did: connected, subscribed, published (with
// topic, payload, QoS and retain), disconnected; everything else is the
// broker's own business.
// Usage: node aedes_broker.js PORT
'use strict';
const net = require('net');
const aedes = require('aedes')();

const port = Number(process.argv[2]);
const say = (what) => process.stdout.write(JSON.stringify(what) + '\n');

aedes.on('client', (client) => say({ connected: client.id }));
aedes.on('clientDisconnect', (client) => say({ disconnected: client.id }));
aedes.on('subscribe', (subscriptions, client) =>
    say({ subscribed: client.id, topics: subscriptions.map((s) => s.topic) }));
aedes.on('publish', (packet, client) => {
    if (client) {
        say({ from: client.id, topic: packet.topic, payload: packet.payload.toString('utf8'),
              qos: packet.qos, retain: packet.retain });
    }
});

const server = net.createServer(aedes.handle);
server.listen(port, '127.0.0.1', () => say({ listening: port }));
const end = () => aedes.close(() => server.close(() => process.exit(0)));
process.on('SIGTERM', end);
process.on('SIGINT', end);
