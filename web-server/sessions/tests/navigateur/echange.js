// The web client's side of the exchange, written from scratch for the browser test: MD5, AES-CBC
// through WebCrypto, raw deflate through CompressionStream, RSA PKCS#1 v1.5 with BigInt. The page
// gives window.PARAMETRES = {session, espace, modulo, exposant, motDePasse}; the script runs the
// exchange and posts what it saw to "rapport" as one JSON object.
'use strict';

const P = window.PARAMETRES;
const vide = new Uint8Array(0);
const utf8 = (t) => new TextEncoder().encode(t);
const texte = (o) => new TextDecoder('utf-8', { fatal: true }).decode(o);
const hexa = (o) => Array.from(o, (b) => b.toString(16).padStart(2, '0')).join('').toUpperCase();
const deHexa = (t) => {
  if (t.length % 2 || /[^0-9a-fA-F]/.test(t)) throw new Error('hexadécimal incorrect');
  const o = new Uint8Array(t.length / 2);
  for (let i = 0; i < o.length; i++) o[i] = parseInt(t.substr(2 * i, 2), 16);
  return o;
};

// RFC 1321.
const K = Array.from({ length: 64 }, (_, i) => Math.floor(Math.abs(Math.sin(i + 1)) * 2 ** 32) | 0);
const R = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];
function md5(octets) {
  const n = octets.length;
  const taille = (((n + 8) >>> 6) + 1) << 6;
  const bloc = new Uint8Array(taille);
  bloc.set(octets);
  bloc[n] = 0x80;
  const v = new DataView(bloc.buffer);
  v.setUint32(taille - 8, (n * 8) >>> 0, true);
  v.setUint32(taille - 4, Math.floor(n / 0x20000000), true);
  const h = [0x67452301, 0xefcdab89 | 0, 0x98badcfe | 0, 0x10325476];
  for (let p = 0; p < taille; p += 64) {
    let [a, b, c, d] = h;
    for (let i = 0; i < 64; i++) {
      let f, g;
      if (i < 16) [f, g] = [(b & c) | (~b & d), i];
      else if (i < 32) [f, g] = [(d & b) | (~d & c), (5 * i + 1) & 15];
      else if (i < 48) [f, g] = [b ^ c ^ d, (3 * i + 5) & 15];
      else [f, g] = [c ^ (b | ~d), (7 * i) & 15];
      f = (f + a + K[i] + v.getInt32(p + 4 * g, true)) | 0;
      const s = R[((i >> 4) << 2) | (i & 3)];
      [a, d, c] = [d, c, b];
      b = (b + ((f << s) | (f >>> (32 - s)))) | 0;
    }
    h[0] = (h[0] + a) | 0;
    h[1] = (h[1] + b) | 0;
    h[2] = (h[2] + c) | 0;
    h[3] = (h[3] + d) | 0;
  }
  const r = new Uint8Array(16);
  const w = new DataView(r.buffer);
  h.forEach((x, i) => w.setInt32(4 * i, x, true));
  return r;
}

// AES-128-CBC, PKCS#7: the key is the MD5 of the key bytes, the IV the MD5 of the IV bytes or
// zeros when there are none.
async function aes(octets, cle, vecteur, chiffrer) {
  const usage = chiffrer ? 'encrypt' : 'decrypt';
  const k = await crypto.subtle.importKey('raw', md5(cle), 'AES-CBC', false, [usage]);
  const iv = vecteur.length ? md5(vecteur) : new Uint8Array(16);
  return new Uint8Array(await crypto.subtle[usage]({ name: 'AES-CBC', iv }, k, octets));
}
async function flux(octets, transformation) {
  const s = new Blob([octets]).stream().pipeThrough(transformation);
  return new Uint8Array(await new Response(s).arrayBuffer());
}
const deflate = (o) => flux(o, new CompressionStream('deflate-raw'));
const inflate = (o) => flux(o, new DecompressionStream('deflate-raw'));

// Order numbers: AES of the text, never compressed.
const chiffrerTexte = async (t, cle, iv) => hexa(await aes(utf8(t), cle, iv, true));
const dechiffrerTexte = async (t, cle, iv) => texte(await aes(deHexa(t), cle, iv, false));
// Requests deflate the hexadecimal of their UTF-8 text; answers deflate the UTF-8 itself.
const chiffrerDonnees = async (json, cle, iv) =>
  hexa(await aes(await deflate(utf8(hexa(utf8(json)))), cle, iv, true));
const dechiffrerDonnees = async (t, cle, iv) =>
  JSON.parse(texte(await inflate(await aes(deHexa(t), cle, iv, false))));

function rsaPkcs1(message, moduloHexa, exposant) {
  const n = BigInt('0x' + moduloHexa);
  const k = Math.ceil(n.toString(16).length / 2);
  const bloc = new Uint8Array(k);
  bloc[1] = 2;
  const bourrage = new Uint8Array(k - 3 - message.length);
  crypto.getRandomValues(bourrage);
  for (let i = 0; i < bourrage.length; i++)
    while (bourrage[i] === 0) bourrage[i] = crypto.getRandomValues(new Uint8Array(1))[0];
  bloc.set(bourrage, 2);
  bloc.set(message, 3 + bourrage.length);
  let [base, e, r] = [BigInt('0x' + hexa(bloc)) % n, BigInt(exposant), 1n];
  for (; e > 0n; e >>= 1n, base = (base * base) % n) if (e & 1n) r = (r * base) % n;
  return deHexa(r.toString(16).padStart(2 * k, '0'));
}
const base64 = (o) => btoa(String.fromCharCode(...o));

// The session's side of the browser.
const client = { cle: vide, iv: vide, authentifie: false, ordre: 0, ordrePolling: -1 };
const chemin = (route, no) => `${route}/${P.espace}/${P.session}/${no}`;
const poster = (url, corps) =>
  fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: corps, cache: 'no-store' });

async function appeler(id, data, ivPremiere) {
  const no = client.ordre + 1;
  const premiere = no === 1;
  const cle = client.authentifie ? client.cle : vide;
  const noChiffre = await chiffrerTexte(String(no), cle, client.iv);
  const dataSec = await chiffrerDonnees(JSON.stringify({ data }), premiere ? vide : cle, premiere ? vide : client.iv);
  const reponse = await poster(chemin('appelfonction', noChiffre),
                               JSON.stringify({ session: P.session, no: noChiffre, id, dataSec }));
  const enveloppe = JSON.parse(await reponse.text());
  if (enveloppe.Erreur) throw new Error(`${id}: erreur ${enveloppe.Erreur.G}`);
  if (ivPremiere) client.iv = ivPremiere;
  const cleReponse = client.authentifie ? client.cle : vide;
  client.ordre = Number(await dechiffrerTexte(enveloppe.no, cleReponse, client.iv));
  if (client.ordre !== no + 1) throw new Error(`${id}: numéro d'ordre ${client.ordre}`);
  return enveloppe.dataSec ? dechiffrerDonnees(enveloppe.dataSec, cleReponse, client.iv) : null;
}

async function polling() {
  const cle = client.authentifie ? client.cle : vide;
  const no = await chiffrerTexte(String(client.ordrePolling), cle, client.iv);
  const reponse = await poster(chemin('appelpolling', no), JSON.stringify({
    session: P.session, no, id: 'polling', dataSec: await chiffrerDonnees('{}', cle, client.iv),
  }));
  const enveloppe = JSON.parse(await reponse.text());
  if (enveloppe.Erreur) throw new Error(`polling: erreur ${enveloppe.Erreur.G}`);
  const numero = Number(await dechiffrerTexte(enveloppe.no, cle, client.iv));
  if (numero !== client.ordrePolling) throw new Error(`polling: numéro d'ordre ${numero}`);
  client.ordrePolling--;
  return dechiffrerDonnees(enveloppe.dataSec, cle, client.iv);
}

// Slices of one file, each a multipart POST with its Content-Range; the order number is the
// next one of the page, checked on the first slice.
async function envoyerParTranches(fichier, nom, tranche) {
  const cle = client.authentifie ? client.cle : vide;
  const no = await chiffrerTexte(String(client.ordre + 1), cle, client.iv);
  const resultats = [];
  for (let debut = 0; debut < fichier.length; debut += tranche) {
    const fin = Math.min(debut + tranche, fichier.length) - 1;
    const f = new FormData();
    f.append('files[]', new Blob([fichier.subarray(debut, fin + 1)]), nom);
    f.append('u_ns', String(P.session));
    f.append('u_no', no);
    f.append('u_idF', 'pj1');
    f.append('u_idR', 'SaisieDevoir');
    const r = await fetch(`UploadFileSession/${P.espace}/x`, {
      method: 'POST', body: f, headers: { 'Content-Range': `bytes ${debut}-${fin}/${fichier.length}` },
    });
    const json = await r.json();
    resultats.push({ statut: r.status, etat: json.etat });
    if (json.numeroOrdre) client.ordre = Number(await dechiffrerTexte(json.numeroOrdre, client.cle, client.iv));
  }
  return resultats;
}

async function executer() {
  const rapport = { etapes: [] };
  const etape = (nom) => rapport.etapes.push(nom);
  try {
    rapport.md5Vide = hexa(md5(vide));
    rapport.md5Abc = hexa(md5(utf8('abc')));
    rapport.compressionNative = typeof CompressionStream === 'function';

    // Key agreement: the IV goes to the server under its RSA key, the session key comes back
    // under the password.
    const iv = crypto.getRandomValues(new Uint8Array(16));
    rapport.iv = hexa(iv);
    const uuid = base64(rsaPkcs1(iv, P.modulo, P.exposant));
    const parametres = await appeler('FonctionParametres', { Uuid: uuid, texte: 'début ✓' }, iv);
    rapport.echoParametres = parametres.data.echo;
    etape('FonctionParametres');

    const auth = await appeler('Authentification', { identifiant: 'élève' });
    const cle = await dechiffrerTexte(auth.data.cle, utf8(P.motDePasse), client.iv);
    client.cle = new Uint8Array(cle.split(',').map(Number));
    client.authentifie = true;
    rapport.cle = hexa(client.cle);
    etape('Authentification');

    const doc = await appeler('Document', { nom: 'relevé.txt' });
    rapport.echoDocument = doc.data.echo;
    etape('Document');

    const notification = await polling();
    rapport.polling = notification.Signature;
    etape('polling');

    const fichier = new Uint8Array(2500);
    for (let i = 0; i < fichier.length; i++) fichier[i] = (i * 7 + 3) & 255;
    rapport.tranches = await envoyerParTranches(fichier, 'devoir.bin', 1000);
    rapport.ordreApresUpload = client.ordre;
    const verification = await appeler('Verifier', {});
    rapport.fichierRecu = verification.data.fichier === hexa(fichier);
    etape('upload');

    rapport.urlUnique = [];
    for (let i = 0; i < 3; i++) {
      const r = await fetch(doc.data.url, { cache: 'no-store' });
      rapport.urlUnique.push({ statut: r.status, corps: r.status === 200 ? await r.text() : '' });
    }
    etape('UrlUnique');
  } catch (e) {
    rapport.erreur = String(e && e.stack ? e.stack : e);
  }
  document.getElementById('rapport').textContent = JSON.stringify(rapport);
  await fetch('rapport', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(rapport) });
}

executer();
