# Draws the shared widgets' bundle pictures (at @2x) with a tiny rasteriser.
import math, struct, zlib, sys, os

def hexc(s, a=255):
    s = s.lstrip('#'); return (int(s[0:2],16), int(s[2:4],16), int(s[4:6],16), a)

class Canvas:
    def __init__(s, w, h, bg=(0,0,0,0)):
        s.w, s.h = w, h; s.px = [list(bg) for _ in range(w*h)]
    def blend(s, x, y, c, cov=1.0):
        if 0 <= x < s.w and 0 <= y < s.h:
            a = c[3]/255.0*cov
            p = s.px[y*s.w+x]; pa = p[3]/255.0
            oa = a + pa*(1-a)
            if oa <= 0: return
            for i in range(3):
                p[i] = int(round((c[i]*a + p[i]*pa*(1-a))/oa))
            p[3] = int(round(oa*255))
    def fill(s, inside, c, ss=4):
        for y in range(s.h):
            for x in range(s.w):
                n = 0
                for j in range(ss):
                    for i in range(ss):
                        if inside(x+(i+0.5)/ss, y+(j+0.5)/ss): n += 1
                if n: s.blend(x, y, c, n/(ss*ss))
    def rect(s, x0, y0, x1, y1, c): s.fill(lambda x,y: x0<=x<x1 and y0<=y<y1, c, 1)
    def circle(s, cx, cy, r, c): s.fill(lambda x,y: (x-cx)**2+(y-cy)**2 <= r*r, c)
    def ring(s, cx, cy, r0, r1, c, gap=None):
        def ins(x,y):
            d = math.hypot(x-cx, y-cy)
            if not (r0 <= d <= r1): return False
            if gap:
                a = math.degrees(math.atan2(y-cy, x-cx)) % 360
                return not (gap[0] <= a <= gap[1])
            return True
        s.fill(ins, c)
    def rrect(s, x0, y0, x1, y1, r, c):
        def ins(x,y):
            if not (x0<=x<x1 and y0<=y<y1): return False
            cx = min(max(x, x0+r), x1-r); cy = min(max(y, y0+r), y1-r)
            return (x-cx)**2+(y-cy)**2 <= r*r
        s.fill(ins, c)
    def poly(s, pts, c):
        def ins(x,y):
            inside = False; n = len(pts)
            for i in range(n):
                (xa,ya),(xb,yb) = pts[i], pts[(i+1)%n]
                if (ya > y) != (yb > y) and x < (xb-xa)*(y-ya)/(yb-ya)+xa: inside = not inside
            return inside
        s.fill(ins, c)
    def vgrad(s, c0, c1):
        for y in range(s.h):
            t = y/max(1, s.h-1)
            c = tuple(int(c0[i]+(c1[i]-c0[i])*t) for i in range(4))
            for x in range(s.w): s.px[y*s.w+x] = list(c)
    def save(s, path):
        raw = b''.join(b'\x00' + bytes(v for p in s.px[y*s.w:(y+1)*s.w] for v in p) for y in range(s.h))
        def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t+d) & 0xffffffff)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', s.w, s.h, 8, 6, 0, 0, 0)) \
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        open(path, 'wb').write(png)

out = sys.argv[1]
def P(name): return os.path.join(out, name + '@2x.png')
c = Canvas(640, 300); c.vgrad(hexc('eef1f5'), hexc('dfe5ec')); c.rect(0, 298, 640, 300, hexc('c9d1db')); c.save(P('pyxPullRefreshBackground'))
c = Canvas(30, 80); c.rect(11, 0, 19, 56, hexc('3b7fd9')); c.poly([(0,50),(30,50),(15,80)], hexc('3b7fd9')); c.save(P('blueArrow'))
c = Canvas(60, 60); c.ring(30, 30, 20, 26, hexc('e0466e'), gap=(300, 340)); c.circle(48, 14, 5, hexc('e0466e')); c.save(P('refreshCircle'))
c = Canvas(640, 120, hexc('f4f4f4')); c.rect(60, 59, 250, 61, hexc('d0d0d0')); c.rect(390, 59, 580, 61, hexc('d0d0d0')); c.circle(320, 60, 12, hexc('b8b8b8')); c.circle(320, 60, 6, hexc('ffffff')); c.save(P('TableEndPic'))
c = Canvas(160, 160, hexc('d5d9de')); c.circle(80, 62, 34, hexc('aab1ba')); c.fill(lambda x,y: ((x-80)/56)**2+((y-160)/44)**2 <= 1, hexc('aab1ba')); c.save(P('avatar_default'))
c = Canvas(2, 40, hexc('d4d4d4')); c.save(P('weibo_hat_button_seperate'))
c = Canvas(16, 8, hexc('e0466e')); c.save(P('weibo_hat_button_buttom'))
c = Canvas(6, 6); c.save(P('player_record_clear'))
c = Canvas(12, 28); c.rect(4, 0, 7, 28, hexc('ffb400')); c.poly([(4,0),(12,5),(4,10)], hexc('ffb400')); c.save(P('player_record_flag'))
c = Canvas(12, 12); c.circle(6, 6, 5, hexc('333333')); c.save(P('BalckPoint'))
c = Canvas(12, 12); c.circle(6, 6, 5, hexc('bbbbbb')); c.save(P('GrayPoint'))
c = Canvas(40, 120, hexc('f7f7f7')); c.rect(0, 0, 40, 2, hexc('dddddd')); c.save(P('panel'))
c = Canvas(120, 96); c.rrect(0, 0, 120, 96, 14, hexc('8e8e93')); c.save(P('cancelButton'))
c = Canvas(100, 80); c.poly([(40,34),(60,34),(50,46)], hexc('7a7a7a')); c.save(P('DareVizozu_Detail'))
c = Canvas(312, 80); c.rrect(2, 16, 310, 78, 10, hexc('c8c3d8')); c.rrect(4, 18, 308, 76, 9, hexc('ffffff')); c.poly([(144,18),(156,3),(168,18)], hexc('ffffff')); c.save(P('userRankingBubble'))
c = Canvas(280, 60); c.rrect(0, 0, 280, 60, 10, hexc('f1e7f7')); c.save(P('userRankSelect'))
c = Canvas(100, 100); c.circle(50, 50, 46, hexc('e0466e')); c.save(P('bg-addbutton'))
c = Canvas(100, 100); c.circle(50, 50, 46, hexc('b8304f')); c.save(P('bg-addbutton-highlighted'))
c = Canvas(100, 100); c.rect(46, 26, 54, 74, hexc('ffffff')); c.rect(26, 46, 74, 54, hexc('ffffff')); c.save(P('icon-plus'))
c = Canvas(100, 100); c.rect(46, 26, 54, 74, hexc('eeeeee')); c.rect(26, 46, 74, 54, hexc('eeeeee')); c.save(P('icon-plus-highlighted'))
c = Canvas(150, 150); c.vgrad(hexc('8aa4c8'), hexc('4a5f80')); c.poly([(58,45),(58,105),(108,75)], hexc('ffffff')); c.save(P('videoDefault'))
# The bundle names this picture "videoDefault.jpg": keep it as a JPEG.
import subprocess
subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-i', P('videoDefault'), '-q:v', '2',
                P('videoDefault')[:-4] + '.jpg'], check=True)
os.remove(P('videoDefault'))
c = Canvas(40, 40); c.rrect(0, 0, 40, 40, 18, hexc('f04848')); c.rrect(3, 3, 37, 37, 15, hexc('ff5c5c')); c.save(P('privatemessage_tips'))
def in_rrect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x < x1 and y0 <= y < y1): return False
    cx = min(max(x, x0+r), x1-r); cy = min(max(y, y0+r), y1-r)
    return (x-cx)**2 + (y-cy)**2 <= r*r
c = Canvas(130, 130); c.fill(lambda x, y: in_rrect(x, y, 0, 0, 130, 130, 14) and not in_rrect(x, y, 6, 6, 124, 124, 9), hexc('e0466e')); c.save(P('filterSelect'))
# The camera looks' picker pictures: a little landscape in each look's colours.
looks = [('filter_nomal', 'a9c4e0', '6f8fb3', 'f2f2f2'), ('filter_liunian', 'e8c48a', 'a8743a', 'fff1d0'),
         ('filter_sunset', 'f7a07a', 'c0506e', 'ffe08a'), ('filter_lomo', '3fa6a0', '1b3f4a', 'f5f08a'),
         ('filter_white', 'c8c8c8', '585858', 'f8f8f8'), ('filter_huaijiu', 'd8c0a0', '8a7058', 'f4e6cc'),
         ('filter_jiaopian', 'b8c880', '5a6e3c', 'f6f2c0')]
for name, top, bottom, sun in looks:
    c = Canvas(120, 162); c.vgrad(hexc(top), hexc(bottom))
    c.circle(84, 44, 18, hexc(sun))
    c.poly([(0, 120), (40, 78), (76, 112), (100, 92), (120, 108), (120, 162), (0, 162)], hexc(bottom, 230))
    c.rect(0, 0, 120, 4, (255, 255, 255, 120)); c.save(P(name))
